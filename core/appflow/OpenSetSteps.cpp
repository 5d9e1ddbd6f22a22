#include "core/appflow/OpenSetSteps.h"

#include "core/compression/ExpandedInMemory.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/FileLock.h"
#include "core/base/Paths.h"
#include "core/base/UserInteraction.h"
#include "core/base/UserFolders.h"
#include "core/base/SettingsValues.h"
#include "core/base/Messages.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace OpenSetSteps {

namespace {

const char* const StartKey = "Quenlo II Analysis Start Directory";

// Raw data expanded into memory for a set about to be opened from a read-only folder.
ExpandedInMemory& heldForOpening() {
    // Never destroyed: at exit it must not outlive the memory files it would release.
    static ExpandedInMemory* const held = new ExpandedInMemory;
    return *held;
}

// Whether a file can be made beside the set (a read-only medium refuses the superuser too).
bool bFolderWritable(const std::string& setFile) {
    std::string folder, name;
    Paths::SplitFolderAndName(setFile, folder, name);
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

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
    return UserFolders::sDataFolder();
}

std::string sStartFolder() {
    try {
        const std::string folder = UserFolders::sGetConfigSetting(StartKey);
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
    UserFolders::WriteConfigSetting(StartKey, folder);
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
    const std::string path = Paths::sNoTrailingBackslash(folder) + "/" + name;
    bool found = false;
    SettingsValues::GetIniWholeTextCheckFound(path, "settings", "FileComment", s.comment, found);
    if (!found) {
        s.comment.clear();
    }
    std::string serial;
    SettingsValues::GetIniStrCheckFound(path, "settings", "Serial Number", serial, found);
    if (found && !serial.empty()) {
        s.serialNr = serial;
    }
    std::string errors;
    SettingsValues::GetIniStrCheckFound(path, "settings", "Errors", errors, found);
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
            Messages::ShowMessage("File name must have more than one character.");
            return {};
        }
        const std::string path = Paths::sNoTrailingBackslash(folder) + "/" + name;
        const std::string raw = Paths::sChangeExtension(path, "raw");
        if (!bExpandForOpening(path, expand)) {
            return {};
        }
        if (!Paths::bFileExists(path)) {
            Messages::ShowMessage("File not found.");
            return {};
        }
        if (!Paths::bFileExists(raw)) {
            Messages::ShowMessage("The data file, " + raw +
                                 " was not found. [nl][nl]This file may not have been transferred "
                                 "from another computer.");
            return {};
        }
        if (SettingsValues::bIniSettingTrue(path, "settings", "Errors") &&
            !userInteraction().askYesNo("  Message",
                                        "Errors were detected during the download of this "
                                        "data.\r\n                   Open file?")) {
            return {};
        }
        return path;
    } catch (...) {
        Messages::ShowMessage("Error - cannot open file.");
        return {};
    }
}

Expander LibraryExpander() {
    return [](const std::string& compressedFile, const std::string&) {
        return ExpansionLibrary::sExpandCompressedFile(compressedFile);
    };
}

bool bExpandForOpening(const std::string& setFile, const Expander& expand) {
    heldForOpening().release();
    if (!ExpansionLibrary::bNeedsExpansion(setFile)) {
        return true;
    }
    std::string cause;
    if (bFolderWritable(setFile)) {
        // Two openings at once expand once; a reader waits until the flag says so.
        const FileLock lock(setFile);
        if (!ExpansionLibrary::bNeedsExpansion(setFile)) {
            return true;
        }
        const std::string compressed = Paths::sChangeExtension(setFile, "cmp");
        cause = expand ? expand(compressed, Paths::sChangeExtension(setFile, "raw"))
                       : std::string("no expansion is available");
        if (cause.empty()) {
            SettingsValues::WriteIniBool(setFile, "settings", "CmpToRawDone", true);
            return true;
        }
    } else if (heldForOpening().expandSet(setFile, cause) != ExpansionLibrary::SetExpansion::Failed) {
        return true;
    }
    Messages::ShowMessage("Error - could not uncompress file [nl]" + cause);
    return false;
}

bool OpenSet(const std::string& setFile) {
    const bool opened = DataSetRegistry::OpenDataSet(setFile, false);
    heldForOpening().release();
    return opened;
}

} // namespace OpenSetSteps
