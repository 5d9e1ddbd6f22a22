/*
 * Checks how a raw file's settings block is read. Setting s (1–9) is built from bit 14 of its own
 * 32 file words, bit j of the value coming from word j, low bit first, over 31 words. A failed
 * read clears the block, a short file gives only the bits it holds, and a setting number outside
 * 1–9 is a numbered error.
 */
#include "core/rawdata/RawFileSettings.h"

#include "tests/core/rawdata/RawFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t kBit14 = 0x4000;

// 1,048,576 samples of 12 bits: what a QN2 download writes.
std::vector<std::uint16_t> qn2Samples() {
    std::vector<std::uint16_t> w(1048576);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // The samples stay within 12 bits, so bit 14 is always clear and every setting reads 0.
        w[i] = static_cast<std::uint16_t>((i * 37) & 0x0FFF);
    }
    return w;
}

// Sets setting s to value in the block carried by the words' bit 14.
void putSetting(std::vector<std::uint16_t>& words, int s, long value) {
    for (int j = 0; j < 31; ++j) {
        std::uint16_t& w = words[static_cast<std::size_t>(32 * (s - 1) + j)];
        // Only bit 14 of words 32·(s-1) to 32·(s-1)+30 changes; the 32nd word of the block is left
        // as it is.
        w = static_cast<std::uint16_t>((value >> j) & 1 ? w | kBit14 : w & ~kBit14);
    }
}

TEST(RawFileSettings, Qn2FileCarriesNoSettings) {
    TempDir dir;
    const std::string path = dir.file("test.raw");
    writeWords(path, qn2Samples());
    RawFileSettings rfs;
    ASSERT_TRUE(rfs.initDataFileName(path));
    EXPECT_TRUE(rfs.blockRead());
    EXPECT_EQ(rfs.fileName(), path);
    for (int s = 1; s <= 9; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(rfs.nthSetting(s), 0);
    }
    bool found = true;
    double ohms = 12.5;
    // With no settings, found turns false and ohms keeps its earlier value.
    rfs.plmUnitResPerMetre(found, ohms);
    EXPECT_FALSE(found);
    EXPECT_EQ(ohms, 12.5);
}

TEST(RawFileSettings, DecodesEachSettingFromItsOwn32Words) {
    TempDir dir;
    const std::string path = dir.file("pellam.raw");
    std::vector<std::uint16_t> words = qn2Samples();
    // Samples bits and bit 15 around the settings bits must not leak into the values.
    for (auto& w : words) {
        // Bits 15, 1 and 0 are set on every word to show that only bit 14 feeds the settings.
        w |= 0x8003;
    }
    const long values[9] = {3, 1050, 0, 1, 2147483647, 0x55555555 & 0x7FFFFFFF, 1L << 30, 12345, 7};
    for (int s = 1; s <= 9; ++s) {
        putSetting(words, s, values[s - 1]);
    }
    // Word 31 of a setting carries no value bit.
    words[31] |= kBit14;
    writeWords(path, words);

    RawFileSettings rfs;
    ASSERT_TRUE(rfs.initDataFileName(path));
    for (int s = 1; s <= 9; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(rfs.nthSetting(s), values[s - 1]);
    }
    bool found = false;
    double ohms = 0;
    rfs.plmUnitResPerMetre(found, ohms);
    EXPECT_TRUE(found);
    // The settings written here make found true with 10.5 ohms per metre.
    EXPECT_DOUBLE_EQ(ohms, 10.5);
}

TEST(RawFileSettings, First31WordsWithBit14GiveTheLargestValue) {
    TempDir dir;
    const std::string path = dir.file("all.raw");
    // 288 words are exactly nine blocks of 32.
    std::vector<std::uint16_t> words(288, 0);
    for (int j = 0; j < 32; ++j) {
        words[static_cast<std::size_t>(j)] = kBit14;
    }
    writeWords(path, words);
    RawFileSettings rfs;
    ASSERT_TRUE(rfs.initDataFileName(path));
    // Bit 14 in all 32 words of block 1 gives only 31 value bits, 2^31 - 1, because the 32nd word
    // is ignored; block 2 stays 0.
    EXPECT_EQ(rfs.nthSetting(1), 2147483647L);
    EXPECT_EQ(rfs.nthSetting(2), 0);
}

TEST(RawFileSettings, SettingNumberOutsideOneToNineIsAnError) {
    RawFileSettings rfs;
    for (const int s : {0, 10, -1, 32767}) {
        SCOPED_TRACE(s);
        expectNumberedError([&] { rfs.nthSetting(s); }, 9, "Raw File Settings",
                            "Setting number out of range: " + std::to_string(s));
    }
}

TEST(RawFileSettings, UnreadableFilesAnswerFalseAndClearAnEarlierBlock) {
    TempDir dir;
    const std::string pellam = dir.file("pellam.raw");
    std::vector<std::uint16_t> words(288, 0);
    putSetting(words, 1, 3);
    writeWords(pellam, words);

    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", dir.file("missing.raw")},
        {"folder", dir.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawFileSettings rfs;
        ASSERT_TRUE(rfs.initDataFileName(pellam));
        ASSERT_EQ(rfs.nthSetting(1), 3);
        // A missing file or a folder fails. The old block is dropped and settings read 0, yet
        // fileName still reports the path that failed.
        EXPECT_FALSE(rfs.initDataFileName(c.path));
        EXPECT_FALSE(rfs.blockRead());
        EXPECT_EQ(rfs.fileName(), c.path);
        EXPECT_EQ(rfs.nthSetting(1), 0);
    }
}

TEST(RawFileSettings, ShortFileGivesWhatItHolds) {
    TempDir dir;
    const struct {
        const char* name;
        std::vector<std::uint16_t> words;
        long setting1;
    } cases[] = {
        {"empty", {}, 0},
        {"three words", {kBit14, 0, kBit14}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("short.raw");
        writeWords(path, c.words);
        RawFileSettings rfs;
        EXPECT_TRUE(rfs.initDataFileName(path));
        EXPECT_EQ(rfs.nthSetting(1), c.setting1);
        EXPECT_EQ(rfs.nthSetting(9), 0);
    }
    // One and a half words: the lone byte is the low byte of word 1.
    const std::string path = dir.file("odd.raw");
    // Word 0 is 0x4000, so bit 0 of setting 1 is set; the lone byte 0xff sits in the low byte,
    // where bit 14 never lies.
    writeBytes(path, std::string("\x00\x40\xff", 3));
    RawFileSettings rfs;
    EXPECT_TRUE(rfs.initDataFileName(path));
    EXPECT_EQ(rfs.nthSetting(1), 1);
}

} // namespace
