#pragma once

#include "core/base/NumberedError.h"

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

inline void expectNumberedError(const std::function<void()>& f, long number,
                                const std::string& source, const std::string& description) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << number << " " << description;
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.source(), source);
        if (!description.empty()) {
            EXPECT_EQ(e.description(), description);
        }
    }
}
