/*
 * Reads and writes single values of a set file through SettingsValues and IniFile, and builds the
 * names of the files that belong with it from its path. The typed reads build on curSetStr, which
 * throws when the key is absent. getSetLongInt parses and rounds that text, getIntInCurSet narrows
 * it to 16 bits, and the WithDefault methods fall back through valueOr. Writes go through
 * writeStrInCurSet under a FileLock on the set file, and the counters hold that lock across both
 * the read and the write. Every call works on the path last given to setUp or setupWithCheck.
 */
#include "core/base/SetFile.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileLock.h"
#include "core/base/IniFile.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/SettingsValues.h"
#include "core/base/ValueOr.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

const char* const kMain = "settings";

// Point files are named for graphs up to this number.
constexpr int kLastPointFileGraph = 300;

// Zero-padded to two digits, so 7 gives "07"; larger numbers keep all their digits.
std::string twoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

} // namespace

std::string SetFile::channelSection(int channel) {
    return "Channel" + std::to_string(channel);
}

std::string SetFile::eventSection(int eventNr) {
    return "Event" + std::to_string(eventNr);
}

void SetFile::setUp(const std::string& setFilePath) {
    path_ = setFilePath;
}

bool SetFile::setupWithCheck(const std::string& setFilePath) {
    path_ = setFilePath;
    return Paths::fileExists(path_);
}

std::string SetFile::fileExtension() const {
    // Paths of three characters or fewer are returned whole.
    return path_.size() <= 3 ? path_ : path_.substr(path_.size() - 3);
}

std::string SetFile::getNameNoPathNoExtDotAtEnd() const {
    return Paths::changeExtension(Paths::fileNameOnly(path_), "");
}

std::string SetFile::customFileName(CustomFileKind kind, int eventNr) const {
    // Graph numbers above 300 have no point-file names; the removed-points rule covers 0..299 in
    // three letter ranges.
    if (eventNr > 300) {
        throw NumberedError(ErrorNumber::GraphNumberTooLarge, ErrorSource::SetFile,
                            "Graph number too large for point files: " + std::to_string(eventNr));
    }
    const std::string base = Paths::baseBeforeFirstDot(path_);
    switch (kind) {
    case CustomFileKind::RemovedPoints:
        // Example: graph 7 gives base.r07, 142 gives base.s42 and 250 gives base.t50; 300 passes
        // the check above but matches no range and returns empty.
        if (eventNr <= 99) {
            return base + ".r" + twoDigits(eventNr);
        }
        if (eventNr <= 199) {
            return base + ".s" + twoDigits(eventNr - 100);
        }
        if (eventNr <= 299) {
            return base + ".t" + twoDigits(eventNr - 200);
        }
        return {};
    case CustomFileKind::MovedPointsFirst:
        // Moved-point names keep the full number: graph 142 gives base.ml142, since twoDigits pads
        // only below 10.
        return base + ".ml" + twoDigits(eventNr);
    case CustomFileKind::MovedPointsSecond:
        return base + ".mv" + twoDigits(eventNr);
    case CustomFileKind::FolderSettings: {
        std::string folder, name;
        Paths::splitFolderAndName(path_, folder, name);
        // The name depends only on the folder, so eventNr plays no part here.
        return folder + "dir-settings.txt";
    }
    }
    return {};
}

std::string SetFile::rawFileName() const {
    std::string folder, name;
    Paths::splitFolderAndName(path_, folder, name);
    return folder + Paths::changeExtension(name, "raw");
}

std::string SetFile::compressedFileName() const {
    std::string folder, name;
    Paths::splitFolderAndName(path_, folder, name);
    return folder + Paths::changeExtension(name, "cmp");
}

std::string SetFile::plotFileName(int eventNr) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", eventNr);
    // Example: N = 5 gives the path without its extension followed by "plot005".
    return Paths::changeExtension(path_, "") + "plot" + buf;
}

std::string SetFile::lockFileName() const {
    return FileLock::lockFileName(path_);
}

bool SetFile::isOwnFile(const std::string& path) const {
    struct stat target {};
    // A path that cannot be stat'ed is not one of the set's files, and with no set path there is
    // nothing to compare.
    if (path_.empty() || ::stat(path.c_str(), &target) != 0) {
        return false;
    }
    // Every name the naming rules can produce is gathered first. Graph numbers 0..300 cover all
    // point and plot files, and same rejects the empty removed-points name for 300.
    std::set<std::string> names = {path_, rawFileName(), compressedFileName(), lockFileName(),
                                   customFileName(CustomFileKind::FolderSettings, 1)};
    for (int n = 0; n <= kLastPointFileGraph; ++n) {
        for (const auto kind : {CustomFileKind::RemovedPoints, CustomFileKind::MovedPointsFirst,
                                CustomFileKind::MovedPointsSecond}) {
            names.insert(customFileName(kind, n));
        }
        names.insert(plotFileName(n));
    }
    const auto same = [&](const std::string& name) {
        struct stat st {};
        // Identity is the device plus the inode from stat, which follows links, so a link to a set
        // file counts while a copy does not.
        return !name.empty() && ::stat(name.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
               st.st_ino == target.st_ino;
    };
    // The set file itself is checked directly, before the folder is listed.
    if (same(path_)) {
        return true;
    }
    // Only the names that exist in the folder are looked at, not every name the rule allows.
    std::string folder, name;
    Paths::splitFolderAndName(path_, folder, name);
    try {
        for (const auto& entry :
             std::filesystem::directory_iterator(folder.empty() ? std::string(".") : folder)) {
            // The folder and name are joined the same way as the gathered names, so a listed file
            // can be looked up in names by its string.
            const std::string full = folder + entry.path().filename().string();
            if (names.count(full) > 0 && same(full)) {
                return true;
            }
        }
    } catch (const std::filesystem::filesystem_error&) {
        // A folder that cannot be listed: each name is tried instead.
        for (const auto& n : names) {
            if (same(n)) {
                return true;
            }
        }
    }
    return false;
}

std::string SetFile::curSetStr(const std::string& section, const std::string& key) const {
    std::string text;
    bool found = false;
    // Absence shows as the reader returning the "no data" marker, which is compared without case.
    SettingsValues::getIniStrCheckFound(path_, section, key, text, found);
    if (!found) {
        throw NumberedError(ErrorNumber::StringNotFound, ErrorSource::SetFile,
                            "String not found in " + section + key);
    }
    return text;
}

long SetFile::getSetLongInt(const std::string& section, const std::string& key) const {
    const std::string text = curSetStr(section, key);
    double v = 0;
    bool found = false;
    SettingsValues::parseDoubleCheckFound(text, v, found);
    // Example: 2.5 rounds to 2 and 3.5 to 4; a value outside the 32-bit signed range is reported
    // as not found rather than wrapped.
    const double rounded = std::nearbyint(v); // halves to even
    if (!found || rounded < INT32_MIN || rounded > INT32_MAX) {
        throw NumberedError(ErrorNumber::StringNotFound, ErrorSource::SetFile,
                            "Integer not found in " + section + key);
    }
    return static_cast<long>(rounded);
}

int SetFile::getIntInCurSet(const std::string& section, const std::string& key) const {
    long v = 0;
    try {
        v = getSetLongInt(section, key);
    } catch (const NumberedError&) {
        // Any read failure becomes an out-of-range value, so the single overflow error below also
        // covers absent and unparsable keys.
        v = LONG_MAX;
    }
    // The range of a signed 16-bit integer.
    if (v < -32768 || v > 32767) {
        throw NumberedError(ErrorNumber::IntegerOverflow, ErrorSource::SetFile,
                            "Integer overflow in " + section + key);
    }
    return static_cast<int>(v);
}

double SetFile::getSetDouble(const std::string& section, const std::string& key) const {
    const std::string text = curSetStr(section, key);
    double v = 0;
    bool found = false;
    SettingsValues::parseDoubleCheckFound(text, v, found);
    if (!found) {
        throw NumberedError(ErrorNumber::InvalidNumber, ErrorSource::SetFile,
                            "Invalid number at " + section + key);
    }
    return v;
}

void SetFile::getSetDoubleCheckFound(const std::string& section, const std::string& key,
                                     double& value, bool& found) const {
    try {
        // found stays false and value is untouched on any NumberedError from the read or the
        // parse.
        value = getSetDouble(section, key);
        found = true;
    } catch (const NumberedError&) {
        found = false;
    }
}

bool SetFile::isSettingTrue(const std::string& section, const std::string& key) const {
    return SettingsValues::iniSettingTrue(path_, section, key);
}

long SetFile::readIncrementReturn(const std::string& section, const std::string& key) const {
    // Read and write back as one step: another process may count at the same time.
    const FileLock lock(path_);
    long next = 1;
    try {
        const long v = getSetLongInt(section, key);
        // Example: 41 gives 42; INT32_MAX wraps to 1 instead of leaving the 32-bit range.
        next = v == INT32_MAX ? 1 : v + 1;
    } catch (const NumberedError&) {
        next = 1;
    }
    writeStrInCurSet(section, key, std::to_string(next));
    return next;
}

int SetFile::readIncrementReturn16(const std::string& section, const std::string& key) const {
    // Read and write back as one step: another process may count at the same time.
    const FileLock lock(path_);
    int next = 1;
    try {
        const int v = getIntInCurSet(section, key);
        // The same rule at 16 bits: 32767 wraps to 1. getIntInCurSet throws for anything absent or
        // out of range, which also restarts the count at 1.
        next = v == 32767 ? 1 : v + 1;
    } catch (const NumberedError&) {
        next = 1;
    }
    writeStrInCurSet(section, key, std::to_string(next));
    return next;
}

bool SetFile::writeStrInCurSet(const std::string& section, const std::string& key,
                               const std::string& text) const {
    const FileLock lock(path_);
    // Returns IniFile::writeValue's answer; the lock keeps other writers of the set out during the
    // update.
    return IniFile::writeValue(path_, section, key, text);
}

std::string SetFile::getMainStr(const std::string& key) const {
    return curSetStr(kMain, key);
}

void SetFile::writeMainStr(const std::string& key, const std::string& text) const {
    writeStrInCurSet(kMain, key, text);
}

int SetFile::mainInt(const std::string& key) const {
    return getIntInCurSet(kMain, key);
}

long SetFile::mainLongWithDefault(const std::string& key, long defaultValue) const {
    return valueOr(defaultValue, [&] { return getSetLongInt(kMain, key); });
}

int SetFile::nrChannels() const {
    return getIntInCurSet(kMain, "NrChannels");
}

std::string SetFile::comment() const {
    std::string text;
    bool found = false;
    // Read through getIniWholeTextCheckFound rather than curSetStr, so an absent comment yields an
    // empty string instead of an exception.
    SettingsValues::getIniWholeTextCheckFound(path_, kMain, "FileComment", text, found);
    return found ? text : std::string();
}

long SetFile::channelLong(int channel, const std::string& key) const {
    const std::string section = channelSection(channel);
    try {
        return getSetLongInt(section, key);
    } catch (const NumberedError&) {
        // Any failure, an absent key or a bad number, is reported as not found, with the channel
        // section in the message.
        throw NumberedError(ErrorNumber::StringNotFound, ErrorSource::SetFile,
                            "Integer not found in " + section + key);
    }
}

double SetFile::getChannelDouble(int channel, const std::string& key) const {
    return getSetDouble(channelSection(channel), key);
}

std::string SetFile::getChannelStr(int channel, const std::string& key) const {
    return curSetStr(channelSection(channel), key);
}

long SetFile::channelLongWithDefault(int channel, const std::string& key, long defaultValue) const {
    return valueOr(defaultValue, [&] { return channelLong(channel, key); });
}

double SetFile::channelDoubleWithDefault(int channel, const std::string& key,
                                         double defaultValue) const {
    return valueOr(defaultValue, [&] { return getChannelDouble(channel, key); });
}

void SetFile::writeChannelStr(int channel, const std::string& key, const std::string& text) const {
    writeStrInCurSet(channelSection(channel), key, text);
}

long SetFile::eventLongWithDefault(int eventNr, const std::string& key, long defaultValue) const {
    return valueOr(defaultValue, [&] { return getSetLongInt(eventSection(eventNr), key); });
}

bool SetFile::isGrando() const {
    // getMainStr throws when DataCollector is absent, so these checks never answer false for a
    // missing key.
    return getMainStr("DataCollector") == "Grando";
}

bool SetFile::isPellam() const {
    return getMainStr("DataCollector") == "Pellam";
}

bool SetFile::isTovin() const {
    return getMainStr("DataCollector") == "Tovin";
}

std::string SetFile::dirFileChannelSectionPlr(const std::string& channel) const {
    // Example: serial number 1234 and channel "2" give "1234_C2".
    return getMainStr("Serial Number") + "_C" + channel;
}
