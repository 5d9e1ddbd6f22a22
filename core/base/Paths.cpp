/*
 * Splits and rebuilds "/"-separated paths by string search, and answers questions about files. The
 * name helpers never touch the file system. fileExists and notRegularProblem ask the installed
 * fileSystem(), so they see files held in memory, while sameFile and existsNotRegular call stat on
 * the disk directly.
 */
#include "core/base/Paths.h"

#include "core/base/FileSystem.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Paths {

void splitFolderAndName(const std::string& path, std::string& folder, std::string& name) {
    folder = folderOf(path);
    name = fileNameOnly(path);
}

std::string baseBeforeFirstDot(const std::string& path) {
    std::string folder, name;
    splitFolderAndName(path, folder, name);
    // The first dot is searched for in the name only: "/a.b/c.d.e" gives "/a.b/c".
    return folder + name.substr(0, name.find('.'));
}

std::string extensionFromFirstDot(const std::string& name) {
    const auto dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string changeExtension(const std::string& path, const std::string& ext) {
    const auto slash = path.find_last_of('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    // A dot before the last "/" belongs to a folder and is ignored: "/x.y/z" with "txt" gives
    // "/x.y/z.txt", "a.tar.gz" with "zip" gives "a.tar.zip", and "html" is cut to ".htm".
    const std::string stem =
        (dot == std::string::npos || dot < nameStart) ? path : path.substr(0, dot);
    return stem + "." + ext.substr(0, 3);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool existsNotRegular(const std::string& path) {
    struct stat st {};
    // stat follows links, so a missing path or a dangling link answers false.
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string notRegularProblem(const std::string& path) {
    struct stat st {};
    // A path that cannot be examined, usually a missing one, answers empty, as a regular file
    // does.
    if (!fileSystem().status(path, st) || S_ISREG(st.st_mode)) {
        return {};
    }
    const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a pipe (FIFO)"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a regular file";
    return path + " is " + kind + ", not a regular file";
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // An empty path answers false without asking the file system.
    return !path.empty() && fileSystem().status(path, st) && S_ISREG(st.st_mode);
}

std::string programFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        // Without a readable /proc/self/exe link the folder falls back to "./", relative to the
        // current folder.
        return "./";
    }
    // For "/usr/bin/x" this gives "/usr/bin/"; for "/x" the parent "/" loses its slash and gets it
    // back, giving "/".
    return noTrailingBackslash(exe.parent_path().string()) + "/";
}

std::string noTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '/') {
        return path.substr(0, path.size() - 1);
    }
    return path;
}

std::string fileNameOnly(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // A trailing "/" gives an empty name: "dir/" gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace Paths
