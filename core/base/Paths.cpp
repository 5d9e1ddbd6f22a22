#include "core/base/Paths.h"

#include "core/base/MemoryFiles.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Paths {

void SplitFolderAndName(const std::string& path, std::string& rsFolder, std::string& rsName) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        rsFolder.clear();
        rsName = path;
        return;
    }
    rsFolder = path.substr(0, slash + 1);
    rsName = path.substr(slash + 1);
}

std::string sBaseBeforeFirstDot(const std::string& path) {
    std::string folder, name;
    SplitFolderAndName(path, folder, name);
    return folder + name.substr(0, name.find('.'));
}

std::string sExtensionFromFirstDot(const std::string& name) {
    const auto dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string sNameAfterLastBackslash(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string sChangeExtension(const std::string& path, const std::string& ext) {
    const auto slash = path.find_last_of('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    const std::string stem =
        (dot == std::string::npos || dot < nameStart) ? path : path.substr(0, dot);
    return stem + "." + ext.substr(0, 3);
}

bool bSameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool bExistsNotRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string sNotRegularProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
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

bool bFileExists(const std::string& path) {
    std::error_code ec;
    if (MemoryFiles::bInside(path)) {
        return MemoryFiles::Find(path) != nullptr;
    }
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string sProgramFolder() {
    std::error_code ec;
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
    SplitFolderAndName(path, folder, name);
    return name;
}

} // namespace Paths
