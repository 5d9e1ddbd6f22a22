/*
 * Checks how raw-data order maps between the capture ring and the file. File word i comes from
 * ring word (atrig - preTrigger + i) mod RingWords, and the sample sits in bits 2–13 of each ring
 * word. ringToFile rebuilds the whole file from a full-sized ring, and each file word has a time
 * in ms relative to the trigger. Wrong ring sizes and a zero sample speed are numbered errors.
 */
#include "core/rawdata/RawDataOrder.h"

#include "tests/core/rawdata/RawFiles.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace RawDataOrder;

// For example, atrig 100, pre-trigger 262143 and file word 0 give 100 - 262143 + 1048576 = 786533.
// Cases beyond the ring and with negative values must still wrap into 0..1048575.
TEST(RawDataOrder, RingIndexOfFileWord) {
    const struct {
        const char* name;
        long atrig, pre, fileWord, ring;
    } cases[] = {
        {"25 % pre-trigger, word 0 wraps back", 100, 262143, 0, 786533},
        {"25 % pre-trigger, trigger word", 100, 262143, 262143, 100},
        {"25 % pre-trigger, last word", 100, 262143, 1048575, 786532},
        {"ATRIG 500000, word 0", 500000, 262143, 0, 237857},
        {"ATRIG 500000, end of ring", 500000, 262143, 810718, 1048575},
        {"ATRIG 500000, wraps to ring start", 500000, 262143, 810719, 0},
        {"100 % pre-trigger, word 0 at the trigger", 100, 1048576, 0, 100},
        {"100 % pre-trigger, last word before the trigger", 100, 1048576, 1048575, 99},
        {"100 % pre-trigger at ring start, last word", 0, 1048576, 1048575, 1048575},
        {"no pre-trigger", 0, 0, 5, 5},
        {"one before ring start", 0, 1, 0, 1048575},
        {"ATRIG beyond the ring", 1048576 + 7, 0, 0, 7},
        {"negative ATRIG", -1, 0, 0, 1048575},
        {"extremes do not overflow", LONG_MAX, LONG_MIN, LONG_MAX, 1048574},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ringIndexOfFileWord(c.atrig, c.pre, c.fileWord), c.ring);
    }
}

// The sample is (word >> 2) & 0x0FFF: 0x4004 gives 1 and 0x0800 gives 512, while bits 0–1 and
// 14–15 are ignored.
TEST(RawDataOrder, SampleSitsInBits2To13) {
    const struct {
        std::uint16_t ringWord, sample;
    } cases[] = {
        {0xFFFF, 4095}, {0x0003, 0}, {0x4004, 1}, {0x3FFC, 4095}, {0x8000, 0}, {0x0800, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ringWord);
        EXPECT_EQ(sampleOfRingWord(c.ringWord), c.sample);
    }
}

// Ring word k carries sample k mod 4096 and noise in the bits that are not the sample.
std::vector<std::uint16_t> makeRing() {
    std::vector<std::uint16_t> ring(static_cast<std::size_t>(RingWords));
    for (std::size_t k = 0; k < ring.size(); ++k) {
        // Bits 0–1 and 14–15 get k mod 4 and k mod 3 as noise around the sample.
        ring[k] = static_cast<std::uint16_t>(((k & 0x0FFF) << 2) | (k % 4) | ((k % 3) << 14));
    }
    return ring;
}

TEST(RawDataOrder, WholeRingBecomesFileFromTheOldestSample) {
    const std::vector<std::uint16_t> ring = makeRing();
    const struct {
        const char* name;
        long atrig, pre;
    } cases[] = {
        {"25 % pre-trigger, wraps", 100, 262143},    {"ATRIG 500000", 500000, 262143},
        {"100 % pre-trigger", 100, 1048576},         {"file starts at ring start", 262143, 262143},
        {"file starts at ring end", 262142, 262143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> file = ringToFile(ring, c.atrig, c.pre);
        ASSERT_EQ(file.size(), ring.size());
        // The expected start ring word is computed in long long and brought into 0..RingWords-1,
        // so a negative difference wraps.
        long long start = (static_cast<long long>(c.atrig) - c.pre) % RingWords;
        if (start < 0) {
            start += RingWords;
        }
        long mismatches = 0;
        for (long long i = 0; i < RingWords; ++i) {
            const long long k = (start + i) % RingWords;
            // Each file word must hold only the 12-bit sample of its ring word, with the noise
            // bits stripped.
            if (file[static_cast<std::size_t>(i)] != (k & 0x0FFF)) {
                ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // The trigger sample lands at word PreTriggerPts.
    EXPECT_EQ(ringToFile(ring, 100, 262143)[262143], 100);
    EXPECT_EQ(ringToFile(ring, 100, 262143)[0], 786533 & 0x0FFF);
}

TEST(RawDataOrder, RingOfOtherSizeIsRefused) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1048575}, std::size_t{1048577}}) {
        SCOPED_TRACE(size);
        // Sizes both one below and one above RingWords, as well as an empty ring, raise numbered
        // error 9.
        expectNumberedError([&] { ringToFile(std::vector<std::uint16_t>(size), 0, 0); }, 9,
                            "Raw Data Order",
                            "Ring memory of " + std::to_string(size) + " words, expected 1048576");
    }
}

TEST(RawDataOrder, TimeOfFileWord) {
    const struct {
        long word, pre;
        double hz, ms;
    } cases[] = {
        {262143, 262143, 1e6, 0}, {0, 262143, 1e6, -262.143}, {1048575, 262143, 1e6, 786.432},
        {0, 0, 1000, 0},          {10, 0, 1000, 10},          {0, 1048576, 2e6, -524.288},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_DOUBLE_EQ(timeOfFileWordMs(c.word, c.pre, c.hz), c.ms);
    }
    // A sample speed of 0 raises numbered error 11 instead of dividing by zero.
    expectNumberedError([] { timeOfFileWordMs(1, 0, 0); }, 11, "Raw Data Order",
                        "Sample speed is 0");
}

} // namespace
