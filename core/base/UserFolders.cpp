#include "core/base/UserFolders.h"

#include "core/base/NumberedError.h"
#include "core/base/SettingsValues.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string reduceSeparators(std::string path) {
    std::string::size_type pos;
    while ((pos = path.find("//")) != std::string::npos) {
        path.erase(pos, 1);
    }
    return path;
}

// The documents entry of the XDG user-dirs file, as xdg-user-dir reports it.
std::string userDirsDocuments(const std::string& home) {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty()) {
        config = home + "/.config";
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string prefix = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
            v = v.substr(1, v.size() - 2);
        }
        if (v.compare(0, 5, "$HOME") == 0) {
            v = home + v.substr(5);
        }
        if (!v.empty() && v.front() == '/') {
            return v;
        }
    }
    return {};
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

namespace UserFolders {

std::string sSpecialFolderPath(int identifier) {
    if (identifier != DocumentsFolder) {
        return {};
    }
    const std::string fromEnv = env("XDG_DOCUMENTS_DIR");
    if (!fromEnv.empty()) {
        return fromEnv;
    }
    const std::string home = env("HOME");
    if (home.empty()) {
        return {};
    }
    const std::string fromFile = userDirsDocuments(home);
    return fromFile.empty() ? home + "/Documents" : fromFile;
}

void MakeFolderQuietly(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}

std::string sCompanyFolder() {
    const std::string folder = reduceSeparators(sSpecialFolderPath(DocumentsFolder) + "/Zandor");
    MakeFolderQuietly(folder);
    return folder;
}

std::string sProductFolder() {
    const std::string folder = reduceSeparators(sCompanyFolder() + "/" + "QN2");
    MakeFolderQuietly(folder);
    return folder;
}

std::string sDataFolder() {
    const std::string folder = reduceSeparators(sProductFolder() + "/" + "data");
    MakeFolderQuietly(folder);
    return folder;
}

std::string sConfigFileName() {
    return reduceSeparators(sCompanyFolder() + "/" + "zandor_stn.ini");
}

std::string sGetConfigSetting(const std::string& key) {
    std::string text;
    bool found = false;
    SettingsValues::GetIniStrCheckFoundExact(sConfigFileName(), "settings", key, text, found);
    if (!found) {
        throw NumberedError(3270, "Zandor ini file", "Data directory not found");
    }
    return text;
}

void GetConfigIntCheckFound(const std::string& section, const std::string& key, int& rwValue,
                            bool& rbFound) {
    SettingsValues::GetIniIntCheckFound(sConfigFileName(), section, key, rwValue, rbFound);
}

void WriteConfigSetting(const std::string& key, const std::string& text) {
    WriteConfigText("settings", key, text);
}

void WriteConfigText(const std::string& section, const std::string& key, const std::string& text) {
    SettingsValues::WriteIniStr(sConfigFileName(), section, key, text);
}

void WriteConfigFlag(const std::string& section, const std::string& key, bool flag) {
    WriteConfigText(section, key, flag ? "True" : "False");
}

bool bConfigSettingTrue(const std::string& section, const std::string& key) {
    return SettingsValues::bIniSettingTrue(sConfigFileName(), section, key);
}

std::string sNextDownloadName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return sNextDownloadNameFor(local.tm_year + 1900, local.tm_mon + 1);
}

std::string sNextDownloadNameFor(int year, int month) {
    const std::string key = std::to_string(year) + kMonths[(month - 1) % 12];
    const int count =
        SettingsValues::wIniReadIncrementReturn(sConfigFileName(), "Number of files downloaded", key);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", count);
    return key + digits;
}

void JpegExportSize(int& rWidth, int& rHeight) {
    int w = 0;
    bool found = false;
    GetConfigIntCheckFound("settings", "jpeg-w", w, found);
    if (!found) {
        rWidth = 1024;
        rHeight = 768;
        return;
    }
    rWidth = w > 2000 ? 2000 : w;
    rHeight = 0;
}

} // namespace UserFolders
