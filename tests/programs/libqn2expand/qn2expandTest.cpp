/*
 * Checks the expand library's C entry against a file compressed by CmpFile. A round trip restores
 * the raw bytes under the output name plus ".raw", even with spaces in both names. A null source
 * or empty output name returns BadArguments, and an uncompressed source returns NotCompressed and
 * writes nothing.
 */
#include "programs/libqn2expand/qn2expand.h"

#include "core/codec/CmpFile.h"
#include "tests/core/codec/CmpSamples.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The library's C entry: output name without extension, ".raw" added; 0 only on success.
TEST(qn2expand, ExpandsIntoOutputNamePlusRaw) {
    TempDir dir;
    // The model raw data, passed 2.0, serves as the reference bytes for the round trip.
    const Bytes samples = modelRawFile(2.0);
    writeFile(dir.file("a b.raw"), samples);
    ASSERT_EQ(CmpFile::compressFile(dir.file("a b.raw"), dir.file("a b.cmp")), CmpError::None);
    EXPECT_EQ(qn2ExpandFile(dir.file("a b.cmp").c_str(), dir.file("c d").c_str()), 0);
    EXPECT_EQ(readFile(dir.file("c d.raw")), samples);
    EXPECT_EQ(qn2ExpandFile(nullptr, dir.file("x").c_str()),
              static_cast<int>(CmpError::BadArguments));
    EXPECT_EQ(qn2ExpandFile(dir.file("a b.cmp").c_str(), ""),
              static_cast<int>(CmpError::BadArguments));
    EXPECT_EQ(qn2ExpandFile(dir.file("a b.raw").c_str(), dir.file("e").c_str()),
              static_cast<int>(CmpError::NotCompressed));
    EXPECT_FALSE(std::filesystem::exists(dir.file("e.raw")));
}

} // namespace
