#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Whole-file writes that never leave a partial file: the bytes go to a new temporary file in the
// target's folder, which is flushed to disk and renamed over the target only when everything
// was written. Header
// only, so the device library and the control share it without linking each other.
namespace RawFileWriter {

namespace detail {

inline bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a fresh hidden file beside path; -1 when the folder cannot be written.
inline int createTemporary(const std::string& path, std::string& tempPath) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + name + ".part" + std::to_string(::getpid()) + "_" +
                     std::to_string(++counter);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace detail

// Writes the bytes as the whole content of path; false (and path untouched) on any failure.
inline bool writeBytes(const std::string& path, const void* data, std::size_t size) {
    if (path.empty() || path.back() == '/') {
        return false;
    }
    std::string temp;
    const int fd = detail::createTemporary(path, temp);
    if (fd < 0) {
        return false;
    }
    bool ok = detail::writeAll(fd, static_cast<const unsigned char*>(data), size);
    // On disk before the rename, so that a crash never leaves an empty file under the name.
    ok = ok && ::fdatasync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

// Writes 16-bit words little-endian, no header.
inline bool writeWords(const std::string& path, const std::uint16_t* words, std::size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return writeBytes(path, words, count * 2);
#else
    std::vector<unsigned char> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(words[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
    }
    return writeBytes(path, bytes.data(), bytes.size());
#endif
}

} // namespace RawFileWriter
