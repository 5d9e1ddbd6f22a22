/*
 * Reads and writes single INI values through IniFile and turns their text into booleans, small
 * integers, numbers and multi-line text. Absence is detected by asking for the "no data" marker as
 * the default and checking whether it came back. Numbers go through parseDoubleCheckFound, which
 * maps "," to "." and lets strictNumber accept only one whole decimal number, converted in the C
 * locale.
 */
#include "core/base/SettingsValues.h"

#include "core/base/ErrorSource.h"
#include "core/base/IniFile.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <utility>

namespace {

// Folds case per byte through tolower; strings of different length never match.
bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// One decimal number with "." as separator: optional blanks, sign, digits with at most one
// point, optional exponent. Converted independently of the process locale.
bool strictNumber(const std::string& text, double& value) {
    std::size_t i = 0, n = text.size();
    // Only spaces are trimmed, not tabs, at both ends before the number's shape is checked.
    while (i < n && text[i] == ' ') {
        ++i;
    }
    while (n > i && text[n - 1] == ' ') {
        --n;
    }
    const std::size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    // Digits before and after the point are counted together, so "5.", ".5" and "5" pass, while a
    // lone "." or sign fails.
    if (digits == 0) {
        return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t expDigits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) {
            return false;
        }
    }
    // Anything left after the number, such as in "12abc" or "1.2.3", rejects the whole text.
    if (i != n) {
        return false;
    }
    // The text is a plain decimal by now; strtod in the C locale converts it as the stream
    // extraction would, without a stream and its locale for each of an opening's hundred numbers.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string number = text.substr(start, n - start);
    char* end = nullptr;
    const double v = strtod_l(number.c_str(), &end, cLocale);
    // strtod turns overflow into infinity, so an exponent such as 1e999 fails here instead of
    // storing an infinite value.
    if (end != number.c_str() + number.size() || !std::isfinite(v)) {
        return false; // out of range
    }
    value = v;
    return true;
}

} // namespace

namespace SettingsValues {

const char* const NoData = "no data";

std::string getIniStr(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& defaultText) {
    if (auto v = IniFile::readValue(file, section, key)) {
        return *v;
    }
    // Only the default is shortened here; a value read from the file is returned as IniFile gives
    // it.
    return defaultText.size() > IniFile::MaxValueLength
               ? defaultText.substr(0, IniFile::MaxValueLength)
               : defaultText;
}

void getIniStrCheckFound(const std::string& file, const std::string& section,
                         const std::string& key, std::string& text, bool& found) {
    text = getIniStr(file, section, key, NoData);
    // A stored value equal to "no data" in any case also counts as absent, since it cannot be told
    // apart from the default.
    found = !equalsNoCase(text, NoData);
}

void getIniStrCheckFoundExact(const std::string& file, const std::string& section,
                              const std::string& key, std::string& text, bool& found) {
    text = getIniStr(file, section, key, NoData);
    // Differs only in being case-sensitive: "No Data" stored in the file counts as found here.
    found = text != NoData;
}

void writeIniStr(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& text) {
    IniFile::writeValue(file, section, key, text);
}

bool iniSettingTrue(const std::string& file, const std::string& section, const std::string& key) {
    const std::string v = getIniStr(file, section, key, "F");
    // Only the first character matters: "True", "t" and "T" are true; "F", the default for a
    // missing key, and anything else are false.
    return !v.empty() && (v[0] == 'T' || v[0] == 't');
}

void writeIniBool(const std::string& file, const std::string& section, const std::string& key,
                  bool flag) {
    writeIniStr(file, section, key, flag ? "T" : "F");
}

bool rawFileCompressed(const std::string& setFile) {
    return iniSettingTrue(setFile, "settings", "RawFileCompressed");
}

int iniReadIncrementReturn(const std::string& file, const std::string& section,
                           const std::string& key) {
    const long v = IniFile::readInt(file, section, key, IntNotFound);
    long next = 1;
    if (v != IntNotFound) {
        // The upper bound excludes 32767 so that next still fits in 16 bits; unlike SetFile's
        // counter, this one fails rather than wrapping.
        if (v < -32768 || v >= 32767) {
            throw NumberedError(ErrorNumber::Overflow, ErrorSource::SettingsValues, "Overflow");
        }
        next = v + 1;
    }
    writeIniStr(file, section, key, std::to_string(next));
    return static_cast<int>(next);
}

void getIniIntCheckFound(const std::string& file, const std::string& section,
                         const std::string& key, int& value, bool& found) {
    const long v = IniFile::readInt(file, section, key, IntNotFound);
    // An out-of-range stored value is treated like a missing one, with value set to IntNotFound.
    if (v < -32768 || v > 32767) {
        value = static_cast<int>(IntNotFound);
        found = false;
        return;
    }
    value = static_cast<int>(v);
    found = v != IntNotFound;
}

void parseDoubleCheckFound(const std::string& text, double& value, bool& found) {
    // Either separator is accepted whatever the machine's regional settings: with "," read
    // as ".", the text must be exactly one number.
    double v = 0;
    // Example: "3,5" becomes "3.5" and reads as 3.5; "1,234.5" becomes "1.234.5" and fails.
    if (strictNumber(replaceChar(text, ",", "."), v)) {
        value = v;
        found = true;
        return;
    }
    // On failure value is overwritten with NotANumberValue, unlike
    // SetFile::getSetDoubleCheckFound, which leaves it alone.
    value = NotANumberValue;
    found = false;
}

std::string replaceChar(const std::string& text, const std::string& a, const std::string& b) {
    // Only single characters are swapped, so an empty or longer argument raises a NumberedError
    // rather than doing nothing.
    if (a.size() != 1 || b.size() != 1) {
        throw NumberedError(ErrorNumber::NotOneCharacter, ErrorSource::SettingsValues,
                            "Separator must be exactly one character: " + a + " " + b);
    }
    std::string out = text;
    for (char& c : out) {
        if (c == a[0]) {
            c = b[0];
        }
    }
    return out;
}

namespace {

// The stored text with "[nl]" as line breaks, without the backslash that keeps a leading blank.
std::string restoredLineBreaks(std::string stored) {
    // A leading backslash is dropped once; a second one stays in the text.
    if (!stored.empty() && stored[0] == '\\') {
        stored.erase(0, 1);
    }
    return Messages::nlToLineBreaks(stored);
}

} // namespace

void getIniTextCheckFound(const std::string& file, const std::string& section,
                          const std::string& key, std::string& text, bool& found) {
    std::string stored;
    getIniStrCheckFound(file, section, key, stored, found);
    // text is left as it was when the key is absent.
    if (found) {
        text = restoredLineBreaks(std::move(stored));
    }
}

void getIniWholeTextCheckFound(const std::string& file, const std::string& section,
                               const std::string& key, std::string& text, bool& found) {
    const std::optional<std::string> stored = IniFile::readWholeValue(file, section, key);
    found = stored && !equalsNoCase(*stored, NoData);
    if (found) {
        text = restoredLineBreaks(*stored);
    }
}

} // namespace SettingsValues
