#pragma once

#include <string>

// Files held in memory in place of one folder, for the fuzz harnesses: while a folder is
// mounted, the readers and writers of the data set's files (set file, raw data, point files,
// plot files) and of the simulated recorder's settings pages serve every path inside it from
// memory and never reach the disk, so that a harness runs the whole opening of a data set
// thousands of times a second. The programs mount nothing; a path outside the folder is
// untouched.
//
// A single file can also be held in memory in place of a file on disk (the qn2 tool holds the
// raw data it expanded from a compressed data file, so that reading a set writes nothing): its
// path is then served as if it lay inside a mounted folder.
namespace MemoryFiles {

// folder ends in "/". Mounting again replaces the folder and forgets every file.
void mount(const std::string& folder);
void unmount();
// True when path lies inside the mounted folder (and is then served from memory only).
bool inside(const std::string& path);
// The bytes of a file in memory, or nullptr when there is no such file.
std::string* find(const std::string& path);
// The file's bytes, created empty when it is missing.
std::string& open(const std::string& path);
void remove(const std::string& path);
// Forgets every file, keeping the folder mounted.
void clear();

// Serves path from these bytes until release(path); holding it again replaces them.
void hold(const std::string& path, std::string bytes);
void release(const std::string& path);

} // namespace MemoryFiles
