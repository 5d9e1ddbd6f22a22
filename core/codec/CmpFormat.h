#pragma once

#include "core/codec/CmpError.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The compressed data file: a 32-byte header, then chunks that cover the raw bytes in order.
//
//   header  magic "QN2CMP" 0x1A 0x0A, u16 format version, u16 codec, u32 CRC-32 of the raw
//           bytes, u64 raw size, u64 size of everything after the header (all little-endian)
//   chunk   u8 method, u32 stored size, stored bytes
//
// The chunks are: the first 576 raw bytes (the settings block of older recorders' files, or
// the whole file when it is shorter); the 16-bit words after them in blocks of 65,536 words;
// a last odd byte. Each chunk's raw size follows from the raw size alone.
namespace CmpFormat {

constexpr std::array<std::uint8_t, 8> Magic{'Q', 'N', '2', 'C', 'M', 'P', 0x1A, 0x0A};
constexpr std::uint16_t Version = 1;
constexpr std::uint16_t CodecPredictiveRans = 1;
constexpr std::size_t HeaderSize = 32;
// 256 MiB, far above any recorder's raw data file; a header claiming more is refused before
// anything is allocated.
constexpr std::uint64_t MaxRawSize = std::uint64_t{1} << 28;
constexpr std::size_t PrefixBytes = 576;
constexpr std::size_t BlockWords = 65536;
constexpr std::size_t ChunkHeaderSize = 5;

enum class Method : std::uint8_t {
    Stored = 0,    // the raw bytes as they are
    Zstd = 1,      // one zstd frame
    Predicted = 2, // samples 0..4095: predictor residuals, rANS-coded
};

struct Header {
    std::uint16_t version = Version;
    std::uint16_t codec = CodecPredictiveRans;
    std::uint32_t crc32 = 0;
    std::uint64_t rawSize = 0;
    std::uint64_t payloadSize = 0;
};

void writeHeader(const Header& h, std::uint8_t* out);
// Checks magic, version, codec, sizes (against the bytes present); the header is filled when
// the answer is CmpError::None.
CmpError readHeader(const std::uint8_t* data, std::size_t size, Header& h);

} // namespace CmpFormat
