#pragma once

#include "tests/support/ExpectNumberedError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Little-endian 16-bit words as a raw data file.
void writeWords(const std::string& path, const std::vector<std::uint16_t>& words);
// A sparse file of `bytes` bytes holding the given words at the given word positions.
void writeSparseFile(const std::string& path, long long bytes,
                     const std::vector<std::pair<long long, std::uint16_t>>& words);
