#include "core/base/SetFile.h"

#include "core/base/FileLock.h"
#include "core/base/Paths.h"
#include "core/base/IniFile.h"
#include "core/base/NumberedError.h"
#include "core/base/SettingsValues.h"
#include "core/base/Messages.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

const char* const kSource = "Set File Object";
const char* const kMain = "settings";

// Point files are named for graphs up to this number.
constexpr int kLastPointFileGraph = 300;

std::string twoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

} // namespace

std::string SetFile::sChannelSection(int channel) {
    return "Channel" + std::to_string(channel);
}

std::string SetFile::sEventSection(int eventNr) {
    return "Event" + std::to_string(eventNr);
}

void SetFile::Setup(const std::string& setFilePath) {
    path_ = setFilePath;
}

bool SetFile::SetupWithCheck(const std::string& setFilePath) {
    path_ = setFilePath;
    return Paths::bFileExists(path_);
}

std::string SetFile::sFileExtension() const {
    return path_.size() <= 3 ? path_ : path_.substr(path_.size() - 3);
}

std::string SetFile::sGetNameNoPathNoExtDotAtEnd() const {
    return Paths::sChangeExtension(Paths::sFileNameOnly(path_), "");
}

std::string SetFile::sCustomFileName(CustomFileKind kind, int eventNr) const {
    if (eventNr > 300) {
        throw NumberedError(3001, kSource,
                            "Graph number too large for point files: " + std::to_string(eventNr));
    }
    const std::string base = Paths::sBaseBeforeFirstDot(path_);
    switch (kind) {
    case CustomFileKind::RemovedPoints:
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
        return base + ".ml" + twoDigits(eventNr);
    case CustomFileKind::MovedPointsSecond:
        return base + ".mv" + twoDigits(eventNr);
    case CustomFileKind::FolderSettings: {
        std::string folder, name;
        Paths::SplitFolderAndName(path_, folder, name);
        return folder + "dir-settings.txt";
    }
    }
    return {};
}

std::string SetFile::sRawFileName() const {
    std::string folder, name;
    Paths::SplitFolderAndName(path_, folder, name);
    return folder + Paths::sChangeExtension(name, "raw");
}

std::string SetFile::sCompressedFileName() const {
    std::string folder, name;
    Paths::SplitFolderAndName(path_, folder, name);
    return folder + Paths::sChangeExtension(name, "cmp");
}

std::string SetFile::sPlotFileName(int eventNr) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", eventNr);
    return Paths::sChangeExtension(path_, "") + "plot" + buf;
}

std::string SetFile::sLockFileName() const {
    return FileLock::sLockFileName(path_);
}

bool SetFile::bIsOwnFile(const std::string& path) const {
    struct stat target {};
    if (path_.empty() || ::stat(path.c_str(), &target) != 0) {
        return false;
    }
    std::set<std::string> names = {path_, sRawFileName(), sCompressedFileName(), sLockFileName(),
                                   sCustomFileName(CustomFileKind::FolderSettings, 1)};
    for (int n = 0; n <= kLastPointFileGraph; ++n) {
        for (const auto kind : {CustomFileKind::RemovedPoints, CustomFileKind::MovedPointsFirst,
                                CustomFileKind::MovedPointsSecond}) {
            names.insert(sCustomFileName(kind, n));
        }
        names.insert(sPlotFileName(n));
    }
    const auto same = [&](const std::string& name) {
        struct stat st {};
        return !name.empty() && ::stat(name.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
               st.st_ino == target.st_ino;
    };
    if (same(path_)) {
        return true;
    }
    // Only the names that exist in the folder are looked at, not every name the rule allows.
    std::string folder, name;
    Paths::SplitFolderAndName(path_, folder, name);
    try {
        for (const auto& entry :
             std::filesystem::directory_iterator(folder.empty() ? std::string(".") : folder)) {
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

std::string SetFile::sCurSetStr(const std::string& section, const std::string& key) const {
    std::string text;
    bool found = false;
    SettingsValues::GetIniStrCheckFound(path_, section, key, text, found);
    if (!found) {
        throw NumberedError(3242, kSource, "String not found in " + section + key);
    }
    return text;
}

long SetFile::lGetSetLongInt(const std::string& section, const std::string& key) const {
    const std::string text = sCurSetStr(section, key);
    double v = 0;
    bool found = false;
    SettingsValues::ParseDoubleCheckFound(text, v, found);
    const double rounded = std::nearbyint(v); // halves to even
    if (!found || rounded < INT32_MIN || rounded > INT32_MAX) {
        throw NumberedError(3242, kSource, "Integer not found in " + section + key);
    }
    return static_cast<long>(rounded);
}

int SetFile::wGetIntInCurSet(const std::string& section, const std::string& key) const {
    long v = 0;
    try {
        v = lGetSetLongInt(section, key);
    } catch (const NumberedError&) {
        v = LONG_MAX;
    }
    if (v < -32768 || v > 32767) {
        throw NumberedError(3246, kSource, "Integer overflow in " + section + key);
    }
    return static_cast<int>(v);
}

double SetFile::dGetSetDouble(const std::string& section, const std::string& key) const {
    const std::string text = sCurSetStr(section, key);
    double v = 0;
    bool found = false;
    SettingsValues::ParseDoubleCheckFound(text, v, found);
    if (!found) {
        throw NumberedError(3245, kSource, "Invalid number at " + section + key);
    }
    return v;
}

void SetFile::GetSetDoubleCheckFound(const std::string& section, const std::string& key,
                                           double& rdValue, bool& rbFound) const {
    try {
        rdValue = dGetSetDouble(section, key);
        rbFound = true;
    } catch (const NumberedError&) {
        rbFound = false;
    }
}

bool SetFile::bIsSettingTrue(const std::string& section, const std::string& key) const {
    return SettingsValues::bIniSettingTrue(path_, section, key);
}

long SetFile::lRead_Increment_Return(const std::string& section,
                                           const std::string& key) const {
    // Read and write back as one step: another process may count at the same time.
    const FileLock lock(path_);
    long next = 1;
    try {
        const long v = lGetSetLongInt(section, key);
        next = v == INT32_MAX ? 1 : v + 1;
    } catch (const NumberedError&) {
        next = 1;
    }
    WriteStrInCurSet(section, key, std::to_string(next));
    return next;
}

int SetFile::wRead_Increment_Return(const std::string& section,
                                          const std::string& key) const {
    // Read and write back as one step: another process may count at the same time.
    const FileLock lock(path_);
    int next = 1;
    try {
        const int v = wGetIntInCurSet(section, key);
        next = v == 32767 ? 1 : v + 1;
    } catch (const NumberedError&) {
        next = 1;
    }
    WriteStrInCurSet(section, key, std::to_string(next));
    return next;
}

bool SetFile::WriteStrInCurSet(const std::string& section, const std::string& key,
                                     const std::string& text) const {
    const FileLock lock(path_);
    return IniFile::writeValue(path_, section, key, text);
}

std::string SetFile::sGetMainStr(const std::string& key) const {
    return sCurSetStr(kMain, key);
}

void SetFile::WriteMainStr(const std::string& key, const std::string& text) const {
    WriteStrInCurSet(kMain, key, text);
}

int SetFile::wMainInt(const std::string& key) const {
    return wGetIntInCurSet(kMain, key);
}

long SetFile::lMainLongWithDefault(const std::string& key, long defaultValue) const {
    try {
        return lGetSetLongInt(kMain, key);
    } catch (const NumberedError&) {
        return defaultValue;
    }
}

int SetFile::wNrChannels() const {
    return wGetIntInCurSet(kMain, "NrChannels");
}

std::string SetFile::sComment() const {
    std::string text;
    bool found = false;
    SettingsValues::GetIniWholeTextCheckFound(path_, kMain, "FileComment", text, found);
    return found ? text : std::string();
}

long SetFile::lChannelLong(int channel, const std::string& key) const {
    const std::string section = sChannelSection(channel);
    try {
        return lGetSetLongInt(section, key);
    } catch (const NumberedError&) {
        throw NumberedError(3242, kSource, "Integer not found in " + section + key);
    }
}

double SetFile::dGetChannelDouble(int channel, const std::string& key) const {
    return dGetSetDouble(sChannelSection(channel), key);
}

std::string SetFile::sGetChannelStr(int channel, const std::string& key) const {
    return sCurSetStr(sChannelSection(channel), key);
}

long SetFile::lChannelLongWithDefault(int channel, const std::string& key,
                                            long defaultValue) const {
    try {
        return lChannelLong(channel, key);
    } catch (const NumberedError&) {
        return defaultValue;
    }
}

double SetFile::dChannelDoubleWithDefault(int channel, const std::string& key,
                                                double defaultValue) const {
    try {
        return dGetChannelDouble(channel, key);
    } catch (const NumberedError&) {
        return defaultValue;
    }
}

void SetFile::WriteChannelStr(int channel, const std::string& key,
                                    const std::string& text) const {
    WriteStrInCurSet(sChannelSection(channel), key, text);
}

long SetFile::lEventLongWithDefault(int eventNr, const std::string& key,
                                          long defaultValue) const {
    try {
        return lGetSetLongInt(sEventSection(eventNr), key);
    } catch (const NumberedError&) {
        return defaultValue;
    }
}

bool SetFile::bIsGrando() const {
    return sGetMainStr("DataCollector") == "Grando";
}

bool SetFile::bIsPellam() const {
    return sGetMainStr("DataCollector") == "Pellam";
}

bool SetFile::bIsTovin() const {
    return sGetMainStr("DataCollector") == "Tovin";
}

std::string SetFile::sDirFileChannelSection_plrFile(const std::string& channel) const {
    return sGetMainStr("Serial Number") + "_C" + channel;
}
