#pragma once

#include <string>

// Path handling. The separator is "/".
namespace Paths {

// folder = everything up to and including the last "/", name = the rest; a path without "/"
// gives an empty folder and the whole path as name.
void splitFolderAndName(const std::string& path, std::string& folder, std::string& name);
// The folder part followed by the file name up to its first period. Periods in folder names
// (hidden folders, /home/first.last) do not cut the path.
std::string baseBeforeFirstDot(const std::string& path);
// From the first "." of the name to its end, the period included; empty without a period.
std::string extensionFromFirstDot(const std::string& name);
// New extension "." + the first three characters of ext, replacing everything from the last
// "." of the file name, or appended when the name has none. An empty ext leaves the path
// ending in ".".
std::string changeExtension(const std::string& path, const std::string& ext);

// True when both paths exist and name one file (same device and inode), links followed.
bool sameFile(const std::string& a, const std::string& b);
// True when the path exists and is not a regular file once links are followed: a folder, FIFO,
// device or socket. Reading or replacing one of those blocks, never ends or destroys it.
bool existsNotRegular(const std::string& path);
// The reason a file to be read must be refused ("... is not a regular file"), or empty when it
// is a regular file or does not exist (the reader then reports the missing file itself).
std::string notRegularProblem(const std::string& path);

// True when a file (not a folder) of that path exists, hidden files included.
bool fileExists(const std::string& path);
// The program's own folder followed by one "/".
std::string programFolder();
// Removes one trailing "/" if present.
std::string noTrailingBackslash(const std::string& path);
// The file name: the text after the last "/" (the whole path without one; empty after a
// trailing "/").
std::string fileNameOnly(const std::string& path);
// The folder: everything up to and including the last "/" (empty without one).
std::string folderOf(const std::string& path);

} // namespace Paths
