/*
 * Holds the logic of the open-set dialog without its window. It takes the start folder from a
 * configuration setting, lists set files sorted without regard to case, and reads a chosen set's
 * comment, serial number and error flag from its settings file. It also runs the checks of opening
 * in a fixed order. A compressed set goes through expandForOpening, which expands to disk under a
 * file lock or, where the folder cannot be written, into one process-wide in-memory holder.
 * openSet then opens the set and releases that holder, so for a given file expandForOpening must
 * come before openSet.
 */
#include "core/appflow/OpenSetSteps.h"

#include "core/base/FileLock.h"
#include "core/base/Messages.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"
#include "core/compression/ExpandedInMemory.h"
#include "core/registry/DataSetRegistry.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace OpenSetSteps {

namespace {

// Configuration key that startFolder reads and setStartDirectory writes.
const char* const StartKey = "Quenlo II Analysis Start Directory";

// Raw data expanded into memory for a set about to be opened from a read-only folder.
ExpandedInMemory& heldForOpening() {
    // Never destroyed: at exit it must not outlive the memory files it would release.
    static ExpandedInMemory* const held = new ExpandedInMemory;
    return *held;
}

// Whether a file can be made beside the set (a read-only medium refuses the superuser too).
bool folderWritable(const std::string& setFile) {
    // An empty folder part means the set was named relative to the current directory, so write
    // access is tested on ".".
    std::string folder, name;
    Paths::splitFolderAndName(setFile, folder, name);
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

bool isSetFileName(const std::string& name) {
    // Names shorter than four characters are refused before substr; the bare ".qn2" is four
    // characters and matches.
    if (name.size() < 4) {
        return false;
    }
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".qn2";
}

} // namespace

std::string homeFolder() {
    return UserFolders::dataFolder();
}

std::string startFolder() {
    try {
        const std::string folder = UserFolders::getConfigSetting(StartKey);
        std::error_code ec;
        if (!folder.empty() && fs::is_directory(folder, ec)) {
            return folder;
        }
    } catch (const std::exception&) {
        // No start folder configured: the data folder.
    }
    return homeFolder();
}

void setStartDirectory(const std::string& folder) {
    UserFolders::writeConfigSetting(StartKey, folder);
}

std::vector<std::string> setFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error opening the folder or advancing through it ends the loop and keeps what was
    // gathered, so an unreadable folder gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        const std::string name = it->path().filename().string();
        // The name test runs first; an entry whose type cannot be read counts as not regular and
        // is skipped.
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
        // Case-folded order comes first and exact bytes only break ties: "b.qn2" sorts after
        // "A.qn2", and "A.qn2" comes before "a.qn2" because 'A' < 'a'.
        return fa != fb ? fa < fb : a < b;
    });
    return names;
}

Selection select(const std::string& folder, const std::string& name) {
    Selection s;
    s.name = name;
    const std::string path = Paths::noTrailingBackslash(folder) + "/" + name;
    bool found = false;
    SettingsValues::getIniWholeTextCheckFound(path, "settings", "FileComment", s.comment, found);
    // Clearing on absence keeps the comment empty whatever the reader left in it.
    if (!found) {
        s.comment.clear();
    }
    std::string serial;
    SettingsValues::getIniStrCheckFound(path, "settings", "Serial Number", serial, found);
    // An empty serial is treated like a missing one and leaves serialNr empty.
    if (found && !serial.empty()) {
        s.serialNr = serial;
    }
    std::string errors;
    SettingsValues::getIniStrCheckFound(path, "settings", "Errors", errors, found);
    // Only a lone T or t sets the flag; "True" or "1" leave it false.
    s.fileError = found && (errors == "T" || errors == "t");
    return s;
}

bool nameKeyAllowed(int key) {
    // Exactly ASCII letters, digits and code 8 pass; space, punctuation and every other code are
    // refused.
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') ||
           key == 8;
}

std::string checkOpen(const std::string& folder, const std::string& name, const Expander& expand) {
    try {
        if (name.empty()) {
            Messages::showMessage("File name must have more than one character.");
            return {};
        }
        const std::string path = Paths::noTrailingBackslash(folder) + "/" + name;
        const std::string raw = Paths::changeExtension(path, "raw");
        // Expansion runs before the existence checks. When it fails it has already shown its own
        // message, so an empty result is returned with nothing more shown.
        if (!expandForOpening(path, expand)) {
            return {};
        }
        if (!Paths::fileExists(path)) {
            Messages::showMessage("File not found.");
            return {};
        }
        if (!Paths::fileExists(raw)) {
            Messages::showMessage("The data file, " + raw +
                                  " was not found. [nl][nl]This file may not have been transferred "
                                  "from another computer.");
            return {};
        }
        // The user is asked only when the settings mark download errors, and a No answer refuses;
        // under ConsoleInteraction the answer is always No.
        if (SettingsValues::iniSettingTrue(path, "settings", "Errors") &&
            !userInteraction().askYesNo("  Message",
                                        "Errors were detected during the download of this "
                                        "data.\r\n                   Open file?")) {
            return {};
        }
        return path;
    } catch (const std::exception&) {
        Messages::showMessage("Error - cannot open file.");
        return {};
    }
}

Expander libraryExpander() {
    // The raw-file argument is ignored; only the compressed file's name is passed to the library.
    return [](const std::string& compressedFile, const std::string&) {
        return ExpansionLibrary::expansionProblem(compressedFile);
    };
}

bool expandForOpening(const std::string& setFile, const Expander& expand) {
    // Memory held for an earlier opening is released first, so at most one set's expanded data is
    // held at a time.
    heldForOpening().release();
    if (!ExpansionLibrary::needsExpansion(setFile)) {
        return true;
    }
    std::string cause;
    if (folderWritable(setFile)) {
        // Two openings at once expand once; a reader waits until the flag says so.
        const FileLock lock(setFile);
        // Checked again under the lock, because another opener may have finished expanding and
        // written the flag while this one waited.
        if (!ExpansionLibrary::needsExpansion(setFile)) {
            return true;
        }
        const std::string compressed = Paths::changeExtension(setFile, "cmp");
        // A null expander gives a fixed cause instead of a call, so the failure message still
        // names a reason.
        cause = expand ? expand(compressed, Paths::changeExtension(setFile, "raw"))
                       : std::string("no expansion is available");
        if (cause.empty()) {
            // The flag is written only on success and still inside the lock, so a waiting opener
            // sees it when it re-checks.
            SettingsValues::writeIniBool(setFile, "settings", "CmpToRawDone", true);
            return true;
        }
    } else if (heldForOpening().expandSet(setFile, cause) !=
               ExpansionLibrary::SetExpansion::Failed) {
        return true;
    }
    Messages::showMessage("Error - could not uncompress file [nl]" + cause);
    return false;
}

bool openSet(const std::string& setFile) {
    // The holder is released whether or not the opening succeeded.
    const bool opened = DataSetRegistry::openDataSet(setFile, false);
    heldForOpening().release();
    return opened;
}

} // namespace OpenSetSteps
