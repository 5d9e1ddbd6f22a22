/*
 * Text, path and file helpers: line-break conversion to and from "[nl]", message boxes, file
 * checks that honour MemoryFiles, the program's folder, and opening a document through
 * userInteraction.
 */
#include "settings/mlUtils.h"

#include "settings/MemoryFiles.h"

#include "settings/File_Utils.h"
#include "settings/GeneralUtils.h"
#include "settings/UserInteraction.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace mlUtils {

// E.g. "a\r\nb\rc\nd" gives "a[nl]b[nl]c[nl]d": CR LF, a lone CR and a lone LF each become one
// "[nl]".
std::string sLineBreaksToNl(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "[nl]";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i; // CR LF is one break
            }
        } else if (text[i] == '\n') {
            out += "[nl]"; // typed here, a break is a lone line feed
        } else {
            out += text[i];
        }
    }
    return out;
}

void ShowMessage(const std::string& text) {
    GeneralUtils::ShowTitledMessage("  Message", text);
}

bool bFileExists(const std::string& path) {
    std::error_code ec;
    // A path in the mounted memory folder exists only if its map entry does, whatever is on disk.
    if (MemoryFiles::bInside(path)) {
        return MemoryFiles::Find(path) != nullptr;
    }
    // Only regular files count; folders and errors give false.
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string sProgramFolder() {
    std::error_code ec;
    // Gives the folder of the running executable, read through /proc/self/exe and always ending in
    // "/"; gives "./" when the link cannot be read.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "./";
    }
    return sNoTrailingBackslash(exe.parent_path().string()) + "/";
}

std::string sNoTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '/') {
        return path.substr(0, path.size() - 1);
    }
    return path;
}

std::string sFileNameOnly(const std::string& path) {
    std::string folder, name;
    File_Utils::SplitFolderAndName(path, folder, name);
    return name;
}

// Opens the file of the same name in the program folder, using the underscored name when the name
// has spaces; if that target cannot be opened, the given path is opened instead.
void OpenDocument(const std::string& path) {
    const std::string name = sFileNameOnly(path);
    std::string target = sProgramFolder() + name;
    if (name.find(' ') != std::string::npos) {
        std::string underscored = name;
        std::replace(underscored.begin(), underscored.end(), ' ', '_');
        target = sProgramFolder() + underscored;
        if (!bFileExists(target)) {
            std::string movedTo = path;
            std::replace(movedTo.begin(), movedTo.end(), ' ', '_');
            std::error_code ec;
            fs::rename(path, movedTo, ec);
        }
        if (!bFileExists(target)) {
            ShowMessage("Error - cannot find file " + target);
        }
    }
    if (!userInteraction().openDocument(target)) {
        userInteraction().openDocument(path);
    }
}

} // namespace mlUtils
