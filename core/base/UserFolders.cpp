/*
 * Finds the documents folder from the environment or the XDG user-dirs file and builds the
 * company, product and data folders below it, creating each one on every call. Configuration reads
 * and writes all go to the company folder's ini file through SettingsValues. Download names are
 * built from the current year and month plus a counter that is stored in that same file.
 */
#include "core/base/UserFolders.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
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

// Each pass removes one slash of a doubled pair, so "/home/u/Documents/" + "/Zandor" gives
// "/home/u/Documents/Zandor", and "a///b" becomes "a/b" after two passes.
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
        // Only lines that start exactly with the key count; indented or commented lines are
        // skipped.
        if (line.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
            v = v.substr(1, v.size() - 2);
        }
        // "$HOME/Docs" becomes home + "/Docs".
        if (v.compare(0, 5, "$HOME") == 0) {
            v = home + v.substr(5);
        }
        // Relative or empty values are passed over, so a later line can still give an absolute
        // one; the first absolute entry wins.
        if (!v.empty() && v.front() == '/') {
            return v;
        }
    }
    // A missing file fails the first getline, so the result is empty.
    return {};
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

namespace UserFolders {

std::string specialFolderPath(int identifier) {
    if (identifier != DocumentsFolder) {
        return {};
    }
    // The variable is used as it is, with no check that it is absolute.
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

void makeFolderQuietly(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps failures, such as a read-only parent, from throwing; an
    // existing folder is no error.
    std::filesystem::create_directories(path, ec);
}

std::string companyFolder() {
    const std::string folder = reduceSeparators(specialFolderPath(DocumentsFolder) + "/Zandor");
    makeFolderQuietly(folder);
    return folder;
}

std::string productFolder() {
    const std::string folder = reduceSeparators(companyFolder() + "/" + "QN2");
    makeFolderQuietly(folder);
    return folder;
}

std::string dataFolder() {
    const std::string folder = reduceSeparators(productFolder() + "/" + "data");
    makeFolderQuietly(folder);
    return folder;
}

std::string configFileName() {
    return reduceSeparators(companyFolder() + "/" + "zandor_stn.ini");
}

std::string getConfigSetting(const std::string& key) {
    std::string text;
    bool found = false;
    // Only the exact "no data" marker counts as absent here; a value in another letter case is
    // returned as text.
    SettingsValues::getIniStrCheckFoundExact(configFileName(), "settings", key, text, found);
    if (!found) {
        throw NumberedError(ErrorNumber::DataFolderNotFound, ErrorSource::UserFolders,
                            "Data directory not found");
    }
    return text;
}

void getConfigIntCheckFound(const std::string& section, const std::string& key, int& value,
                            bool& found) {
    SettingsValues::getIniIntCheckFound(configFileName(), section, key, value, found);
}

void writeConfigSetting(const std::string& key, const std::string& text) {
    writeConfigText("settings", key, text);
}

void writeConfigText(const std::string& section, const std::string& key, const std::string& text) {
    SettingsValues::writeIniStr(configFileName(), section, key, text);
}

void writeConfigFlag(const std::string& section, const std::string& key, bool flag) {
    // iniSettingTrue reads these back by their first letter only.
    writeConfigText(section, key, flag ? "True" : "False");
}

bool configSettingTrue(const std::string& section, const std::string& key) {
    return SettingsValues::iniSettingTrue(configFileName(), section, key);
}

std::string nextDownloadName() {
    const std::time_t now = services().now();
    std::tm local{};
    // tm_year counts from 1900 and tm_mon runs 0..11, hence the two offsets.
    localtime_r(&now, &local);
    return nextDownloadNameFor(local.tm_year + 1900, local.tm_mon + 1);
}

std::string nextDownloadNameFor(int year, int month) {
    // Year 2010, month 3 gives the key "2010Mar"; each month has its own counter under that key.
    const std::string key = std::to_string(year) + kMonths[(month - 1) % 12];
    const int count =
        SettingsValues::iniReadIncrementReturn(configFileName(), "Number of files downloaded", key);
    char digits[16];
    // The count is padded to three digits: 7 gives "2010Mar007", while 1000 and above simply use
    // more digits.
    std::snprintf(digits, sizeof digits, "%03d", count);
    return key + digits;
}

void jpegExportSize(int& width, int& height) {
    int w = 0;
    bool found = false;
    getConfigIntCheckFound("settings", "jpeg-w", w, found);
    if (!found) {
        width = 1024;
        height = 768;
        return;
    }
    // Only the upper bound is enforced; a stored zero or negative width is returned unchanged.
    width = w > 2000 ? 2000 : w;
    height = 0;
}

} // namespace UserFolders
