#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A QN2 raw data file from the physical model with the given converter noise (12-bit steps).
Bytes modelRawFile(double noiseLsb, std::uint32_t seed = 1);
// A raw file whose chunks take every path of the codec: a settings block, sample blocks that
// each of the five predictors fits best (one with residuals that need escapes), a block of
// words with the high bits set between them, a short last block and an odd last byte.
Bytes everyCodingPathFile();
// n bytes of a reproducible pseudo-random sequence.
Bytes randomBytes(std::size_t n, std::uint32_t seed);
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
// Names in folder, sorted, without the lock files of sets (".NAME.lock"); hidden files of
// any other kind are listed.
std::vector<std::string> filesIn(const std::string& folder);
