#pragma once

#include <string>

// Path handling. The separator is "/".
namespace Paths {

// folder = everything up to and including the last "/", name = the rest; a path without "/"
// gives an empty folder and the whole path as name.
void SplitFolderAndName(const std::string& path, std::string& rsFolder, std::string& rsName);
// The folder part followed by the file name up to its first period. Periods in folder names
// (hidden folders, /home/first.last) do not cut the path.
std::string sBaseBeforeFirstDot(const std::string& path);
// From the first "." of the name to its end, the period included; empty without a period.
std::string sExtensionFromFirstDot(const std::string& name);
// The text after the last "/" (the whole path without one).
std::string sNameAfterLastBackslash(const std::string& path);
// New extension "." + the first three characters of ext, replacing everything from the last
// "." of the file name, or appended when the name has none. An empty ext leaves the path
// ending in ".".
std::string sChangeExtension(const std::string& path, const std::string& ext);

// True when both paths exist and name one file (same device and inode), links followed.
bool bSameFile(const std::string& a, const std::string& b);
// True when the path exists and is not a regular file once links are followed: a folder, FIFO,
// device or socket. Reading or replacing one of those blocks, never ends or destroys it.
bool bExistsNotRegular(const std::string& path);
// The reason a file to be read must be refused ("... is not a regular file"), or empty when it
// is a regular file or does not exist (the reader then reports the missing file itself).
std::string sNotRegularProblem(const std::string& path);

// True when a file (not a folder) of that path exists, hidden files included.
bool bFileExists(const std::string& path);
// The program's own folder followed by one "/".
std::string sProgramFolder();
// Removes one trailing "/" if present.
std::string sNoTrailingBackslash(const std::string& path);
std::string sFileNameOnly(const std::string& path);

} // namespace Paths
