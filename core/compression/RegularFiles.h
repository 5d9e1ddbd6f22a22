#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reading and copying the files of a data set without ever blocking on, or reading from, what
// is not a regular file: a FIFO, a folder, a device such as /dev/zero, a socket, a dangling or
// looping link. Each answers an empty text on success, else why it failed, naming the file.
namespace RegularFiles {

// The whole file into bytes; a file larger than limit bytes is refused.
std::string read(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes);

// Copies source to a new file target (never replacing one), flushed to disk.
std::string copy(const std::string& source, const std::string& target);

// Why path cannot serve as a regular file, or empty when it can (links followed).
std::string problemOf(const std::string& path);

} // namespace RegularFiles
