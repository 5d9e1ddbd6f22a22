/*
 * Carries out the steps of opening a data set: the folder to start in, the set files a folder
 * holds, what a chosen set's settings say, the checks before opening, and the expansion of
 * compressed raw data. sCheckOpen runs bExpandForOpening before checking that the files exist, so
 * a compressed set has its raw data first. OpenSet then opens the set and releases any data held
 * in memory. From a writable folder the raw file is expanded beside the set under a file lock.
 * From a read-only folder the raw data is expanded into memory, where it stays until OpenSet.
 */
#include "app/core/OpenSetSteps.h"

#include "compression/ExpandedInMemory.h"
#include "graphs/msgGraphs.h"
#include "settings/FileLock.h"
#include "settings/File_Utils.h"
#include "settings/UserInteraction.h"
#include "settings/ZandorIni_Utils.h"
#include "settings/iniFunctions.h"
#include "settings/mlUtils.h"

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
    File_Utils::SplitFolderAndName(setFile, folder, name);
    // An empty folder means the set was named without one, so the current directory is checked.
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

bool isSetFileName(const std::string& name) {
    // Compares the last four characters in lower case, so "RUN.QN2" matches and a bare ".qn2" of
    // four characters matches too.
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
        // A configured folder that no longer exists falls back to the data folder as well.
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
    // An error stops the listing without a message, so an unreadable folder gives an empty list.
    // An entry whose type cannot be read counts as not a regular file.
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
        // "b.qn2" and "A.qn2" fold to "b.qn2" and "a.qn2", so "A.qn2" comes first. "a.qn2" and
        // "A.qn2" fold the same and fall back to byte order, which puts "A.qn2" first.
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
    // A set without a FileComment gets an empty comment.
    if (!found) {
        s.comment.clear();
    }
    std::string serial;
    iniFunctions::GetIniStrCheckFound(path, "settings", "Serial Number", serial, found);
    // serialNr keeps its default when the key is missing or empty.
    if (found && !serial.empty()) {
        s.serialNr = serial;
    }
    std::string errors;
    iniFunctions::GetIniStrCheckFound(path, "settings", "Errors", errors, found);
    // Only "T" or "t" marks a download with errors; a missing key or any other value does not.
    s.fileError = found && (errors == "T" || errors == "t");
    return s;
}

// Letters, digits and key code 8 (backspace).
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
        // Expansion comes first, so the raw-file check below sees a freshly expanded file. A
        // failed expansion has already shown its own message.
        if (!bExpandForOpening(path, expand)) {
            return {};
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
        // A set whose download reported errors still opens if the user answers yes.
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

Expander LibraryExpander() {
    // The raw file's path is ignored. The returned string is the failure cause, and
    // bExpandForOpening takes an empty string as success.
    return [](const std::string& compressedFile, const std::string&) {
        return Exp64::sExpandCompressedFile(compressedFile);
    };
}

bool bExpandForOpening(const std::string& setFile, const Expander& expand) {
    // Frees anything still held from an earlier opening that never reached OpenSet.
    heldForOpening().release();
    if (!Exp64::bNeedsExpansion(setFile)) {
        return true;
    }
    std::string cause;
    if (bFolderWritable(setFile)) {
        // Two openings at once expand once; a reader waits until the flag says so.
        const FileLock lock(setFile);
        // Checked again under the lock, because another opening may have finished the expansion
        // while this one waited.
        if (!Exp64::bNeedsExpansion(setFile)) {
            return true;
        }
        const std::string compressed = File_Utils::sChangeExtension(setFile, "cmp");
        // With no expander the cause is not empty, so the expansion counts as failed.
        cause = expand ? expand(compressed, File_Utils::sChangeExtension(setFile, "raw"))
                       : std::string("no expansion is available");
        if (cause.empty()) {
            // Written only when the expander reported no cause.
            iniFunctions::WriteIniBool(setFile, "settings", "CmpToRawDone", true);
            return true;
        }
    } else if (heldForOpening().expandSet(setFile, cause) != Exp64::SetExpansion::Failed) {
        return true;
    }
    mlUtils::ShowMessage("Error - could not uncompress file [nl]" + cause);
    return false;
}

bool OpenSet(const std::string& setFile) {
    const bool opened = msgGraphs::OpenDataSet(setFile, false);
    // Released whether the opening succeeded or not.
    heldForOpening().release();
    return opened;
}

} // namespace OpenSetSteps
