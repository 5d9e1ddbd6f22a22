#include "app/core/OpenSetSteps.h"

#include "settings/File_Utils.h"
#include "settings/UserInteraction.h"
#include "settings/ZandorIni_Utils.h"
#include "settings/iniFunctions.h"
#include "settings/mlUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace OpenSetSteps {

namespace {

const char* const StartKey = "Quenlo II Analysis Start Directory";

bool isSetFileName(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".qn2";
}

} // namespace

std::string sHomeFolder() {
    return ZandorIni_Utils::sDataFolder();
}

std::string sStartFolder() {
    try {
        const std::string folder = ZandorIni_Utils::sGetConfigSetting(StartKey);
        std::error_code ec;
        if (!folder.empty() && fs::is_directory(folder, ec)) {
            return folder;
        }
    } catch (...) {
        // No start folder configured: the data folder.
    }
    return sHomeFolder();
}

void SetStartDirectory(const std::string& folder) {
    ZandorIni_Utils::WriteConfigSetting(StartKey, folder);
}

std::vector<std::string> SetFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        const std::string name = it->path().filename().string();
        if (isSetFileName(name) && it->is_regular_file(typeEc)) {
            names.push_back(name);
        }
    }
    // As a Windows file list sorts: letter case ignored, ties in a fixed order.
    const auto folded = [](const std::string& t) {
        std::string f = t;
        std::transform(f.begin(), f.end(), f.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return f;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const std::string fa = folded(a), fb = folded(b);
        return fa != fb ? fa < fb : a < b;
    });
    return names;
}

Selection Select(const std::string& folder, const std::string& name) {
    Selection s;
    s.name = name;
    const std::string path = mlUtils::sNoTrailingBackslash(folder) + "/" + name;
    bool found = false;
    iniFunctions::GetIniWholeTextCheckFound(path, "settings", "FileComment", s.comment, found);
    if (!found) {
        s.comment.clear();
    }
    std::string serial;
    iniFunctions::GetIniStrCheckFound(path, "settings", "Serial Number", serial, found);
    if (found && !serial.empty()) {
        s.serialNr = serial;
    }
    std::string errors;
    iniFunctions::GetIniStrCheckFound(path, "settings", "Errors", errors, found);
    s.fileError = found && (errors == "T" || errors == "t");
    return s;
}

bool bNameKeyAllowed(int key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') ||
           key == 8;
}

std::string sCheckOpen(const std::string& folder, const std::string& name, const Expander& expand) {
    try {
        if (name.empty()) {
            mlUtils::ShowMessage("File name must have more than one character.");
            return {};
        }
        const std::string path = mlUtils::sNoTrailingBackslash(folder) + "/" + name;
        const std::string raw = File_Utils::sChangeExtension(path, "raw");
        if (iniFunctions::bIniSettingTrue(path, "settings", "RawFileCompressed") &&
            !iniFunctions::bIniSettingTrue(path, "settings", "CmpToRawDone")) {
            const std::string compressed = File_Utils::sChangeExtension(path, "cmp");
            if (!expand || !expand(compressed, raw)) {
                mlUtils::ShowMessage("Error - could not uncompress file ");
                return {};
            }
            iniFunctions::WriteIniBool(path, "settings", "CmpToRawDone", true);
        }
        if (!mlUtils::bFileExists(path)) {
            mlUtils::ShowMessage("File not found.");
            return {};
        }
        if (!mlUtils::bFileExists(raw)) {
            mlUtils::ShowMessage("The data file, " + raw +
                                 " was not found. [nl][nl]This file may not have been transferred "
                                 "from another computer.");
            return {};
        }
        if (iniFunctions::bIniSettingTrue(path, "settings", "Errors") &&
            !userInteraction().askYesNo("  Message",
                                        "Errors were detected during the download of this "
                                        "data.\r\n                   Open file?")) {
            return {};
        }
        return path;
    } catch (...) {
        mlUtils::ShowMessage("Error - cannot open file.");
        return {};
    }
}

} // namespace OpenSetSteps
