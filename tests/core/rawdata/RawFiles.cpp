/*
 * Writes raw test files as little-endian 16-bit words. Either a whole word list is written, or a
 * file of a given byte size is created in which only chosen word positions are written and the
 * rest read as zeros.
 */
#include "tests/core/rawdata/RawFiles.h"

#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

void writeWords(const std::string& path, const std::vector<std::uint16_t>& words) {
    std::string bytes;
    bytes.reserve(words.size() * 2);
    for (const std::uint16_t w : words) {
        // The low byte goes first, then the high byte.
        bytes.push_back(static_cast<char>(w & 0xFF));
        bytes.push_back(static_cast<char>(w >> 8));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeSparseFile(const std::string& path, long long bytes,
                     const std::vector<std::pair<long long, std::uint16_t>>& words) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ftruncate sets the file size without writing the data, so every word not written below reads
    // as zero.
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        throw std::runtime_error("cannot create sparse file " + path);
    }
    for (const auto& [index, value] : words) {
        const unsigned char b[2] = {static_cast<unsigned char>(value & 0xFF),
                                    static_cast<unsigned char>(value >> 8)};
        // Word index i sits at byte offset 2·i, and anything short of two bytes written is an
        // error.
        if (::pwrite(fd, b, 2, static_cast<off_t>(index * 2)) != 2) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
    }
    ::close(fd);
}
