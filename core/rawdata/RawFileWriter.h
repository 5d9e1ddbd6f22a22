#pragma once

#include "core/base/AtomicFile.h"
#include "core/base/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whole-file writes of raw data that never leave a partial file (AtomicFile), through the file
// system in force. Header only, so the device library and the control share it without linking
// each other.
namespace RawFileWriter {

// Writes the bytes as the whole content of path; false (and path untouched) on any failure.
inline bool writeBytes(const std::string& path, const void* data, std::size_t size) {
    AtomicFileOptions options;
    options.temporarySuffix = ".part";
    return fileSystem().writeFile(path, data, size, options) == 0;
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
