#pragma once

#include "core/codec/CmpError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Lossless coding of raw data files. Samples (16-bit little-endian words 0..4095) are predicted
// from the ones before them and the residuals coded with an entropy coder fitted to each block;
// anything else (the settings block of older recorders' files, words with high bits set,
// random bytes, an odd last byte) goes through zstd or is stored. Any byte sequence round-trips.
namespace SampleCodec {

// The whole compressed data file, header included. Throws std::bad_alloc only.
std::vector<std::uint8_t> compress(const std::uint8_t* raw, std::size_t size);

// Decodes a whole compressed data file into raw, checking sizes and the checksum. raw is
// left empty unless the answer is CmpError::None. Never reads outside [data, data + size).
CmpError expand(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& raw);

} // namespace SampleCodec
