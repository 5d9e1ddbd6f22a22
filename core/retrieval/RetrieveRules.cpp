/*
 * Turns clock times, folder listings, typed text and free-space figures into the texts and checks
 * that the retrieval and programming windows use, with no window state of their own. A std::tm
 * becomes time, date and fallback-name texts. A folder listing decides whether a name is taken,
 * and freeName retries with appended suffixes. Key and paste filters feed the name and
 * unit-resistance checks, free megabytes become a caption and a tiered warning, and a folder is
 * matched to its mount point. unholdableCharacters and holdableText both judge a character by
 * whether it survives the same Cp1252 round trip.
 */
#include "core/retrieval/RetrieveRules.h"

#include "core/base/Cp1252.h"
#include "core/base/SettingsValues.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* monthName(const std::tm& t) {
    // C++ % keeps the sign of the dividend, so the added 12 and second % keep the index in 0..11
    // for any tm_mon: -1 gives ((-1 % 12) + 12) % 12 = 11, "Dec".
    return kMonths[((t.tm_mon % 12) + 12) % 12];
}

std::string lowerAscii(std::string s) {
    for (char& c : s) {
        // The cast to unsigned char keeps bytes 0x80..0xFF from reaching tolower as negative
        // values, which would be undefined.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool isAsciiAlnum(int key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
}

constexpr int Backspace = 8;

// One UTF-8 character starting at i: its bytes and code point; invalid bytes give U+FFFD.
std::size_t nextCharacter(const std::string& s, std::size_t i, char32_t& code) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte alone fixes the length; continuation bytes 0x80..0xBF, 0xC0, 0xC1 and
    // 0xF5..0xFF give 0 and count as invalid.
    int len = b < 0x80                  ? 1
              : (b >= 0xC2 && b < 0xE0) ? 2
              : (b >= 0xE0 && b < 0xF0) ? 3
              : (b >= 0xF0 && b < 0xF5) ? 4
                                        : 0;
    // A bad lead byte or a sequence running past the end consumes a single byte, so the caller
    // resumes at the very next byte.
    if (len == 0 || i + len > s.size()) {
        code = 0xFFFD;
        return 1;
    }
    // Keeps the payload bits of the lead byte. For "Ж" (D0 96): 0xD0 & 0x1F = 0x10, then (0x10 <<
    // 6) | (0x96 & 0x3F) = 0x416.
    code = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        // A byte that is not a continuation byte ends the sequence early; returning 1 lets that
        // byte be read again as a lead byte.
        if ((c & 0xC0) != 0x80) {
            code = 0xFFFD;
            return 1;
        }
        code = (code << 6) | (c & 0x3F);
    }
    return static_cast<std::size_t>(len);
}

} // namespace

namespace RetrieveRules {

std::string mediumTime(const std::tm& t) {
    // Hours 0 and 12 both show as 12: hour 0 is "12 AM", hour 13 is "01 PM".
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d %s", hour12, t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

std::string dayMonthYear(const std::tm& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %s %04d", t.tm_mday, monthName(t), t.tm_year + 1900);
    return buf;
}

std::string timeAndDate(const std::tm& t) {
    return mediumTime(t) + " on " + dayMonthYear(t);
}

std::string timeBasedName(const std::tm& t) {
    char buf[64];
    // Day and hour are unpadded, minutes and seconds two digits: 3 Mar 2010 14:05:09 gives
    // "M2010_3Mar14h05m09".
    std::snprintf(buf, sizeof buf, "M%d_%d%s%dh%02dm%02d", t.tm_year + 1900, t.tm_mday,
                  monthName(t), t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

bool nameInUse(const std::string& folder, const std::string& name) {
    const std::string want = lowerAscii(name);
    std::error_code ec;
    // The error_code overload turns a missing or unreadable folder into "not in use" instead of an
    // exception.
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return false;
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        // A failed type lookup leaves is_directory false, so such an entry is still tested as a
        // file.
        if (entry.is_directory(typeError)) {
            continue;
        }
        const std::string file = lowerAscii(entry.path().filename().string());
        // The last dot splits name part and extension: "a.b.raw" has name part "a.b".
        const auto dot = file.rfind('.');
        const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
        const std::size_t extLength = dot == std::string::npos ? 0 : file.size() - dot - 1;
        // For "test": "test.qn2", "test1.raw" and "test12.qn2" match; "testing.raw" (3 more
        // characters), "test_b_.qn2" and "test.json" (4-character extension) do not.
        if (stem.size() >= want.size() && stem.size() <= want.size() + 2 &&
            stem.compare(0, want.size(), want) == 0 && extLength <= 3) {
            return true;
        }
    }
    return false;
}

std::string freeName(const std::string& folder, const std::string& name) {
    std::string candidate = name;
    // The suffixes accumulate, so "Shot" is tried as "Shot", "Shot_b_", then "Shot_b__c_". Each
    // suffix is longer than the 2 extra characters nameInUse allows, so files of the plain name
    // never block the suffixed one.
    for (const char* suffix : {"_b_", "_c_"}) {
        if (!nameInUse(folder, candidate)) {
            return candidate;
        }
        candidate += suffix;
    }
    // An empty result tells the caller that all three candidates are taken.
    return nameInUse(folder, candidate) ? std::string() : candidate;
}

bool nameKeyAllowed(int key) {
    return isAsciiAlnum(key) || key == '_' || key == Backspace;
}

bool unitResKeyAllowed(int key) {
    return (key >= '0' && key <= '9') || key == '.' || key == ',' || key == Backspace;
}

std::string nameCharactersOnly(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Backspace passes the key filter but is dropped from pasted text. Bytes of non-ASCII
        // characters fail the ASCII tests and are dropped.
        if (c != Backspace && nameKeyAllowed(static_cast<unsigned char>(c))) {
            out += c;
        }
    }
    return out;
}

std::string unitResCharactersOnly(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != Backspace && unitResKeyAllowed(static_cast<unsigned char>(c))) {
            out += c;
        }
    }
    return out;
}

bool nameValid(const std::string& name) {
    // Valid when filtering removes nothing: "Shot 1" loses its space and fails.
    return !name.empty() && nameCharactersOnly(name) == name;
}

std::vector<std::string> unitResistanceMessages(const std::string& text) {
    if (text.empty()) {
        return {"Please enter Unit Resistance", "Please re-enter Unit Resistance"};
    }
    double value = 0;
    bool found = false;
    // Parsing is attempted only when every character is a digit, "." or ","; any other character
    // leaves found false and asks for re-entry.
    if (unitResCharactersOnly(text) == text) {
        SettingsValues::parseDoubleCheckFound(text, value, found);
    }
    if (!found) {
        return {"Please re-enter Unit Resistance"};
    }
    // Both bounds are inclusive: 0.8 and 1800 are accepted.
    if (value < MinUnitResistance) {
        return {"Please re-enter a higher Unit Resistance"};
    }
    if (value > MaxUnitResistance) {
        return {"Please re-enter a lower Unit Resistance"};
    }
    return {};
}

std::string freeSpaceCaption(long megabytes) {
    return megabytes < 0 ? "unknown" : std::to_string(megabytes) + " MB free";
}

std::string freeSpaceWarning(long megabytes, const std::string& drive) {
    // Tiers: 25 MB or more, or unknown, gives nothing; 0 gives its own line; 1..4, 5..17 and
    // 18..24 each get a longer warning, so 10 MB gives the "less than 18" text.
    if (megabytes < 0 || megabytes >= 25) {
        return {};
    }
    if (megabytes == 0) {
        return "Zero bytes available.";
    }
    const std::string another = "Downloading can be attempted, but another drive is recommended.";
    if (megabytes < 5) {
        return "Warning, " + drive + " has less than 5 megabytes free. [nl]" + another;
    }
    if (megabytes < 18) {
        return "Warning, " + drive + " has less than 18 megabytes free. [nl]" +
               "If all tests have been used, (16 of 16, 8 of 8, etc.) data files will not fit "
               "on the hard drive.[nl]" +
               another;
    }
    return "Warning, " + drive + " has less than 25 megabytes free. [nl]" +
           "If all tests have been used, downloading will use 17 megabytes.[nl]" +
           "Temporary windows files may grow during the download.[nl]" + another;
}

std::string driveOfFolder(const std::string& folder, const std::vector<std::string>& mounts) {
    // Starting from "/" makes it the fallback. Skipping mounts shorter than the current best keeps
    // the longest match, and a mount of equal length replaces it.
    std::string best = "/";
    for (const std::string& m : mounts) {
        if (m.empty() || m.size() < best.size() || m.size() > folder.size() ||
            folder.compare(0, m.size(), m) != 0) {
            continue;
        }
        // A mount point holds the folder only at a path boundary.
        if (m.size() == folder.size() || m.back() == '/' || folder[m.size()] == '/') {
            best = m;
        }
    }
    return best;
}

std::vector<std::string> unholdableCharacters(const std::string& utf8) {
    std::vector<std::string> out;
    std::vector<char32_t> seen;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t code = 0;
        const std::size_t len = nextCharacter(utf8, i, code);
        // An invalid byte is shown as the encoded U+FFFD rather than the lone byte, so each listed
        // entry is valid UTF-8. A genuine U+FFFD in the text has length 3 and is taken as it
        // stands.
        const std::string ch = code == 0xFFFD && len == 1 ? "\xEF\xBF\xBD" : utf8.substr(i, len);
        i += len;
        // ASCII is always kept; any other character is listed only when the Cp1252 round trip
        // changes it.
        if (code < 0x80 || Cp1252::toUtf8(Cp1252::fromUtf8(ch)) == ch) {
            continue;
        }
        bool known = false;
        // The linear scan keeps first-appearance order and lists each code point once.
        for (char32_t s : seen) {
            known = known || s == code;
        }
        if (known) {
            continue;
        }
        seen.push_back(code);
        char hex[16];
        // %04X pads to at least four hex digits: U+0416, but U+1F600 keeps all five.
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
        out.push_back(ch + " (" + hex + ")");
    }
    return out;
}

std::string unholdableQuestion(const std::vector<std::string>& characters) {
    std::string list;
    for (const std::string& c : characters) {
        list += (list.empty() ? "" : ", ") + c;
    }
    return "The comment holds characters that a data set cannot keep:[nl]" + list +
           "[nl]OK stores the comment with each of them replaced by \"?\"; Cancel goes back to "
           "editing.";
}

std::string holdableText(const std::string& utf8) {
    // The same round trip that unholdableCharacters tests, so the listed characters are the ones
    // changed here.
    return Cp1252::toUtf8(Cp1252::fromUtf8(utf8));
}

} // namespace RetrieveRules
