/*
 * Checks a reader that opens a raw file of little-endian 16-bit words for a given number of
 * interleaved channels and returns sample n of channel m, both counted from 1. The fixture writes
 * a one-channel set file whose main keys each test can rewrite, and opens the raw file through
 * open. Samples are read either with getNthIntMthChannelPlm, or with getNthIntAfterSetup and
 * copyChannelSamples after setupGetInteger picks a channel. Files up to 16 MiB are held in memory
 * with word 0 replaced, and larger ones are mapped. Reads outside the data raise numbered error 9,
 * and unusable files raise 3151 or 3152.
 */
#include "core/rawdata/RawSampleReader.h"
#include "core/rawdata/RawFileSettings.h"

#include "tests/core/rawdata/RawFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Source expected on every numbered error checked below.
const char* const kMapFile = "Map File";

class MapFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        setPath = dir.file("test.qn2");
        rawPath = dir.file("test.raw");
        // An empty key list still gives a valid set file, so set.setUp can read it. Tests that
        // call writeSet later rewrite the same path, and the reader sees the new keys only when it
        // reads them again (see OffsetKeysAreReadAtTheFirstSampleAndAgainAtSetup).
        writeSet("");
        set.setUp(setPath);
    }
    void writeSet(const std::string& mainKeys) {
        // Extra keys land inside [settings], after NrChannels and before the [Channel1] section,
        // so each one must end in CRLF like the rest.
        writeBytes(setPath, "[settings]\r\nNrChannels=1\r\n" + mainKeys + "[Channel1]\r\nVF=1\r\n");
    }
    void open(int channels) {
        // The last argument is the two-byte-samples flag, and false gives error 3151. A failed
        // ASSERT here leaves only this helper, not the calling test.
        ASSERT_TRUE(reader.initMapFileAndRead(set, rawPath, channels, rfs, true));
    }
    void expectOutside(long n, int m) {
        // Error 9 with no expected text, for the places where only the number and the source
        // matter to the test.
        expectNumberedError([&] { reader.getNthIntMthChannelPlm(n, m); }, 9, kMapFile, "");
    }
    TempDir dir;
    std::string setPath;
    std::string rawPath;
    SetFile set;
    RawFileSettings rfs;
    RawSampleReader reader;
};

// Word i holds i + 1000, distinct and below 0x3FFF for small files.
std::vector<std::uint16_t> countingWords(std::size_t count) {
    std::vector<std::uint16_t> w(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The mask keeps bit 14 clear, since a set bit 14 feeds the settings block (see
        // SettingsBlockIsReadAndItsBitsDropped). Values stay distinct only while count is at most
        // 15384.
        w[i] = static_cast<std::uint16_t>((i + 1000) & 0x3FFF);
    }
    return w;
}

TEST_F(MapFileTest, Qn2FileIsHeldInMemoryWithWordZeroReplaced) {
    // 1048576 words make a 2 MiB file, well under the 16 MiB limit for reading into memory.
    std::vector<std::uint16_t> w(1048576);
    for (std::size_t i = 0; i < w.size(); ++i) {
        w[i] = static_cast<std::uint16_t>(i & 0x0FFF);
    }
    // Words 0 to 3 carry top bits or distinct values, so the expected reads show both the
    // replacement of word 0 and the dropping of bits 14 and 15.
    w[0] = 0x0ABC;
    w[1] = 0x0123;
    w[2] = 0x7FFF;
    w[3] = 0xC123;
    writeWords(rawPath, w);
    open(1);

    EXPECT_TRUE(reader.inMemory());
    EXPECT_FALSE(reader.mapped());
    EXPECT_EQ(reader.wordCount(), 1048576);
    EXPECT_EQ(reader.frameSize(), 2);
    EXPECT_EQ(reader.samplesPerChannel(), 1048576);
    EXPECT_EQ(reader.readableSamples(1), 1048576);
    EXPECT_EQ(reader.channel1Offset(), 0);

    // Samples 1 and 2 both give word 1, because word 0 was replaced by it. Sample 3 gives 0x7FFF
    // without its two top bits, which is 0x3FFF = 16383. Sample 4 gives 0xC123 as 0x0123. The last
    // sample is word 1048575 & 0x0FFF.
    const struct {
        long n;
        std::uint16_t value;
    } cases[] = {
        {1, 0x0123}, {2, 0x0123}, {3, 16383}, {4, 0x0123}, {5, 4}, {1048576, 0x0FFF},
    };
    reader.setupGetInteger(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(reader.getNthIntMthChannelPlm(c.n, 1), c.value);
        EXPECT_EQ(reader.getNthIntAfterSetup(c.n), c.value);
    }
    // An in-memory file has nothing to unmap, so unMapFile reports false and the data stays
    // readable.
    EXPECT_FALSE(reader.unMapFile());
    EXPECT_TRUE(reader.inMemory());
    EXPECT_EQ(reader.getNthIntAfterSetup(3), 16383);
}

TEST_F(MapFileTest, ReadsOutsideTheDataAreErrors) {
    writeWords(rawPath, countingWords(100));
    open(1);
    reader.setupGetInteger(1);
    // LONG_MAX / 2 + 1 is the smallest n whose doubling, the byte position in two-byte frames,
    // exceeds LONG_MAX. It and the extremes must still give error 9.
    for (const long n : {0L, -1L, 101L, 102L, LONG_MIN, LONG_MAX, LONG_MAX / 2 + 1}) {
        SCOPED_TRACE(n);
        expectOutside(n, 1);
        expectNumberedError([&] { reader.getNthIntAfterSetup(n); }, 9, kMapFile,
                            "Sample " + std::to_string(n) +
                                " of channel 1 lies outside the raw data (100 words)");
    }
    // With one channel only channel 1 exists, and setupGetInteger refuses the same channels.
    for (const int m : {0, 2, -1}) {
        SCOPED_TRACE(m);
        expectNumberedError([&] { reader.getNthIntMthChannelPlm(1, m); }, 9, kMapFile,
                            "Channel " + std::to_string(m) +
                                " is not a channel of the raw data (1 channels)");
        expectNumberedError([&] { reader.setupGetInteger(m); }, 9, kMapFile, "");
    }
    // The refused setupGetInteger calls left channel 1 set up, so sample 100 is word 99, which
    // holds 1000 + 99.
    EXPECT_EQ(reader.getNthIntAfterSetup(100), 1099);
}

TEST_F(MapFileTest, ChannelOneOffsetOfInterleavedFiles) {
    // 4 channels, 100 instants.
    writeWords(rawPath, countingWords(400));
    const struct {
        const char* name;
        std::string keys;
        // The offset is in bytes. With ASTOP Channel set, the offsets here fit (4 - ASTOP Channel)
        // * 2: a value of 2 gives 4 bytes, and 10 gives -12 bytes, six words before the file.
        long offset;
        // Word of sample 1 and sample 2 of channel 1 and of channel 3 (-1: outside).
        long ch1s1, ch1s2, ch3s1;
        // A sample's word is offset / 2 + (n - 1) * 4 + (m - 1). With offset 4, channel 3 sample
        // 100 would be word 400 of 0..399, which leaves 99 readable. A negative offset makes
        // readableSamples report 0.
        long readable1, readable3;
    } cases[] = {
        {"ASTOP Channel 2 after a full download",
         "OFL=1\r\nNumPtsDownloaded=1048576\r\n"
         "ASTOP Channel=2\r\n",
         4, 2, 6, 4, 100, 99},
        {"OFL 0 uses CableCV", "OFL=0\r\nCableCV=3\r\nNumPtsDownloaded=5\r\n", 6, 3, 7, 5, 100, 99},
        {"defaults", "", 6, 3, 7, 5, 100, 99},
        {"negative NumPtsDownloaded keeps its sign", "NumPtsDownloaded=-5\r\n", 4, 2, 6, 4, 100,
         99},
        {"ASTOP Channel beyond the channels", "ASTOP Channel=10\r\n", -12, -1, -1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSet(c.keys);
        open(4);
        // Four two-byte channels make an 8-byte frame, so 400 words give 100 samples per channel.
        EXPECT_EQ(reader.frameSize(), 8);
        EXPECT_EQ(reader.samplesPerChannel(), 100);
        EXPECT_EQ(reader.channel1Offset(), c.offset);
        EXPECT_EQ(reader.readableSamples(1), c.readable1);
        EXPECT_EQ(reader.readableSamples(3), c.readable3);
        const struct {
            long n;
            int m;
            long word;
        } reads[] = {{1, 1, c.ch1s1}, {2, 1, c.ch1s2}, {1, 3, c.ch3s1}};
        for (const auto& r : reads) {
            SCOPED_TRACE("sample " + std::to_string(r.n) + " channel " + std::to_string(r.m));
            if (r.word < 0) {
                expectOutside(r.n, r.m);
            } else {
                EXPECT_EQ(reader.getNthIntMthChannelPlm(r.n, r.m), r.word + 1000);
                // The same word must come back through the set-up path.
                reader.setupGetInteger(r.m);
                EXPECT_EQ(reader.getNthIntAfterSetup(r.n), r.word + 1000);
            }
        }
        // The sample just after the last readable one is outside.
        expectOutside(c.readable3 + 1, 3);
    }
}

// With the -12 byte offset, sample n of channel 1 is word -6 + (n - 1) * 4. Sample 2 is word -2,
// sample 3 is word 2 and sample 4 is word 6, even though readableSamples says 0.
TEST_F(MapFileTest, NegativeOffsetReadsFromTheFirstSampleInside) {
    writeWords(rawPath, countingWords(400));
    writeSet("ASTOP Channel=10\r\n");
    open(4);
    // Channel 1 starts 6 words before the file: sample 3 is word 2.
    reader.setupGetInteger(1);
    expectOutside(2, 1);
    EXPECT_EQ(reader.getNthIntMthChannelPlm(3, 1), 1002);
    EXPECT_EQ(reader.getNthIntAfterSetup(3), 1002);
    std::uint16_t out[2] = {};
    reader.copyChannelSamples(3, 2, out);
    EXPECT_EQ(out[0], 1002);
    EXPECT_EQ(out[1], 1006);
    // A copy starting at sample 2 reaches word -2 and is refused.
    expectNumberedError([&] { reader.copyChannelSamples(2, 2, out); }, 9, kMapFile, "");
}

TEST_F(MapFileTest, OneChannelIgnoresTheOffsetKeys) {
    writeWords(rawPath, countingWords(10));
    writeSet("OFL=0\r\nCableCV=3\r\n");
    open(1);
    // With one channel the offset keys are not used, so sample 3 is word 2.
    EXPECT_EQ(reader.channel1Offset(), 0);
    EXPECT_EQ(reader.getNthIntMthChannelPlm(3, 1), 1002);
}

TEST_F(MapFileTest, OffsetKeysAreReadAtTheFirstSampleAndAgainAtSetup) {
    writeWords(rawPath, countingWords(400));
    writeSet("ASTOP Channel=2\r\n");
    open(4);
    // The keys are read at the first sample read, not at open, so this rewrite, made before any
    // read, is the one that counts.
    writeSet("ASTOP Channel=3\r\n"); // offset 2 bytes: word 1
    EXPECT_EQ(reader.getNthIntMthChannelPlm(1, 1), 1001);
    // Plain reads do not see later rewrites.
    writeSet("ASTOP Channel=1\r\n"); // offset 6 bytes: word 3
    EXPECT_EQ(reader.getNthIntMthChannelPlm(1, 1), 1001);
    // setupGetInteger reads the keys again, and its offset then serves both read paths.
    reader.setupGetInteger(1);
    EXPECT_EQ(reader.channel1Offset(), 6);
    EXPECT_EQ(reader.getNthIntAfterSetup(1), 1003);
    EXPECT_EQ(reader.getNthIntMthChannelPlm(1, 1), 1003);
}

// The reader must not use shortLived after its scope ends. The later read still applies CableCV=1
// with OFL=0, giving an offset of 2 bytes, which is word 1.
TEST_F(MapFileTest, KeepsNoReferenceToTheCallersSetFile) {
    writeWords(rawPath, countingWords(400));
    writeSet("OFL=0\r\nCableCV=1\r\n");
    {
        SetFile shortLived;
        shortLived.setUp(setPath);
        ASSERT_TRUE(reader.initMapFileAndRead(shortLived, rawPath, 4, rfs, true));
    }
    EXPECT_EQ(reader.getNthIntMthChannelPlm(1, 1), 1001);
}

TEST_F(MapFileTest, CopyChannelSamplesMatchesSingleReads) {
    writeWords(rawPath, countingWords(400));
    writeSet("ASTOP Channel=2\r\n");
    // Runs with one channel and then with four, so after the loop the reader holds the
    // four-channel file.
    for (const int channels : {1, 4}) {
        SCOPED_TRACE(channels);
        open(channels);
        for (int m = 1; m <= channels; ++m) {
            reader.setupGetInteger(m);
            const long count = reader.readableSamples(m);
            std::vector<std::uint16_t> out(static_cast<std::size_t>(count));
            reader.copyChannelSamples(1, count, out.data());
            long mismatches = 0;
            for (long n = 1; n <= count; ++n) {
                mismatches +=
                    out[static_cast<std::size_t>(n - 1)] != reader.getNthIntAfterSetup(n);
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
    // With four channels and ASTOP Channel 2, channel 1 has 100 readable samples.
    reader.setupGetInteger(1);
    std::uint16_t out[3] = {7, 7, 7};
    // A count of 0 is allowed and writes nothing.
    reader.copyChannelSamples(5, 0, out);
    const struct {
        const char* name;
        long first, count;
    } bad[] = {
        {"crosses the end", 99, 3}, {"starts past the end", 101, 1}, {"starts at 0", 0, 1},
        {"negative count", 1, -1},  {"huge count", 1, LONG_MAX},     {"huge start", LONG_MAX, 1},
    };
    // Each bad range gives error 9; for example, first 99 with count 3 would end at sample 101 of
    // 100.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        expectNumberedError([&] { reader.copyChannelSamples(b.first, b.count, out); }, 9, kMapFile,
                            "");
    }
    // The fill value 7 survives every refused copy, including the one whose first two samples lay
    // inside the data.
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[2], 7);
}

// Bit 14 of each word feeds the settings block that initMapFileAndRead stores in rfs. Bits in
// words 0 and 1 give setting 1 the value 3, and a bit in word 33 gives setting 2 the value 2,
// which fits 32 words per setting, lowest bit first.
TEST_F(MapFileTest, SettingsBlockIsReadAndItsBitsDropped) {
    std::vector<std::uint16_t> w = countingWords(1000);
    w[0] |= 0x4000; // setting 1 = 3
    w[1] |= 0x4000;
    w[32 + 1] |= 0x4000; // setting 2 = 2
    writeWords(rawPath, w);
    open(1);
    EXPECT_EQ(rfs.fileName(), rawPath);
    EXPECT_EQ(rfs.nthSetting(1), 3);
    EXPECT_EQ(rfs.nthSetting(2), 2);
    // Reads drop that bit: sample 34 is word 33, which holds 1000 + 33.
    EXPECT_EQ(reader.getNthIntMthChannelPlm(1, 1), 1001);
    EXPECT_EQ(reader.getNthIntMthChannelPlm(34, 1), 1033);
}

TEST_F(MapFileTest, FileOver16MiBIsMappedAndKeepsWordZero) {
    // 8388609 words are 16 MiB plus one word, just over the limit for reading into memory.
    const long long words = 8388609;
    writeSparseFile(rawPath, words * 2, {{0, 0x1111}, {1, 0x2222}, {words - 1, 0xC123}});
    open(1);
    EXPECT_TRUE(reader.mapped());
    EXPECT_FALSE(reader.inMemory());
    EXPECT_EQ(reader.wordCount(), words);
    reader.setupGetInteger(1);
    // A mapped file keeps word 0, so sample 1 is 0x1111, while the top bits of the last word are
    // still dropped.
    EXPECT_EQ(reader.getNthIntMthChannelPlm(1, 1), 0x1111);
    EXPECT_EQ(reader.getNthIntAfterSetup(2), 0x2222);
    EXPECT_EQ(reader.getNthIntAfterSetup(words), 0x0123);
    expectOutside(words + 1, 1);

    // unMapFile succeeds once. Afterwards the reader holds no words, reads give error 9, and a
    // second call reports false.
    EXPECT_TRUE(reader.unMapFile());
    EXPECT_FALSE(reader.mapped());
    EXPECT_EQ(reader.wordCount(), 0);
    expectOutside(1, 1);
    expectNumberedError([&] { reader.getNthIntAfterSetup(1); }, 9, kMapFile, "");
    EXPECT_FALSE(reader.unMapFile());
}

TEST_F(MapFileTest, ExactlySixteenMiBIsReadIntoMemory) {
    // Exactly 16 MiB, which is 8388608 words, is still read into memory, so sample 1 gives word 1.
    writeSparseFile(rawPath, 16LL << 20, {{0, 0x1111}, {1, 0x2222}, {8388607, 0x0777}});
    open(1);
    EXPECT_TRUE(reader.inMemory());
    EXPECT_EQ(reader.getNthIntMthChannelPlm(1, 1), 0x2222);
    EXPECT_EQ(reader.getNthIntMthChannelPlm(8388608, 1), 0x0777);
}

TEST_F(MapFileTest, ReopeningReleasesTheEarlierFile) {
    const std::string big = dir.file("big.raw");
    // The file is 16 MiB plus two bytes, so it is mapped. Opening the small file must release that
    // mapping.
    writeSparseFile(big, 16LL * 1024 * 1024 + 2, {{5, 0x0555}});
    writeWords(rawPath, countingWords(10));
    ASSERT_TRUE(reader.initMapFileAndRead(set, big, 1, rfs, true));
    ASSERT_TRUE(reader.mapped());
    open(1);
    EXPECT_FALSE(reader.mapped());
    EXPECT_FALSE(reader.unMapFile());
    EXPECT_EQ(reader.getNthIntMthChannelPlm(6, 1), 1005);
    ASSERT_TRUE(reader.initMapFileAndRead(set, big, 1, rfs, true));
    EXPECT_EQ(reader.getNthIntMthChannelPlm(6, 1), 0x0555);
}

// Passing false for the two-byte-samples flag gives error 3151, with text starting with the file
// path.
TEST_F(MapFileTest, TwoByteSamplesFlagFalseIsError3151) {
    writeWords(rawPath, countingWords(10));
    expectNumberedError([&] { reader.initMapFileAndRead(set, rawPath, 1, rfs, false); }, 3151,
                        kMapFile, "File: " + rawPath);
}

// Files shorter than two whole words, channel counts of 0 or below, and 32768 channels all give
// 3152.
TEST_F(MapFileTest, UnusableFilesAreError3152AndLeaveTheReaderEmpty) {
    const struct {
        const char* name;
        std::string bytes;
        int channels;
    } cases[] = {
        {"empty", "", 1},
        {"one word", std::string("\x01\x02", 2), 1},
        {"one word and a byte", std::string("\x01\x02\x03", 3), 1},
        {"no channel", std::string(20, '\x01'), 0},
        {"negative channels", std::string(20, '\x01'), -4},
        {"too many channels", std::string(20, '\x01'), 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good file first, so that the failure has something to clear.
        writeWords(rawPath, countingWords(10));
        open(1);
        const std::string path = dir.file("bad.raw");
        writeBytes(path, c.bytes);
        expectNumberedError([&] { reader.initMapFileAndRead(set, path, c.channels, rfs, true); },
                            3152, kMapFile, "Error opening file: " + path);
        // The failure also drops the earlier good file.
        EXPECT_EQ(reader.wordCount(), 0);
        EXPECT_FALSE(reader.inMemory());
        expectNumberedError([&] { reader.getNthIntAfterSetup(1); }, 9, kMapFile, "");
    }
    // A missing path and a folder give 3152 too.
    for (const std::string& path : {dir.file("missing.raw"), dir.path()}) {
        SCOPED_TRACE(path);
        expectNumberedError([&] { reader.initMapFileAndRead(set, path, 1, rfs, true); }, 3152,
                            kMapFile, "Error opening file: " + path);
    }
}

// A trailing odd byte is left out, so 7 bytes give 3 words.
TEST_F(MapFileTest, OddLengthIgnoresTheLastByte) {
    writeBytes(rawPath, std::string("\x01\x00\x02\x00\x03\x00\x04", 7));
    open(1);
    EXPECT_EQ(reader.wordCount(), 3);
    EXPECT_EQ(reader.getNthIntMthChannelPlm(3, 1), 3);
    expectOutside(4, 1);
}

// A NumPtsDownloaded larger than the file does not stretch it; the sample count follows the 100
// words present.
TEST_F(MapFileTest, FileShorterThanTheSetFileSaysOpensWithItsOwnLength) {
    writeSet("NumPtsDownloaded=1048576\r\n");
    writeWords(rawPath, countingWords(100));
    open(1);
    EXPECT_EQ(reader.wordCount(), 100);
    EXPECT_EQ(reader.samplesPerChannel(), 100);
    expectOutside(101, 1);
}

TEST_F(MapFileTest, WordCountBeyond32BitsIsRefused) {
    // Sparse: no disk is used. 2^31 words no longer fit a 32-bit signed count.
    const std::string path = dir.file("huge.raw");
    // 4 GiB is 2^31 words. One word more is refused too.
    writeSparseFile(path, 4LL << 30, {});
    expectNumberedError([&] { reader.initMapFileAndRead(set, path, 1, rfs, true); }, 3152, kMapFile,
                        "Error opening file: " + path);
    writeSparseFile(path, (4LL << 30) + 2, {});
    expectNumberedError([&] { reader.initMapFileAndRead(set, path, 1, rfs, true); }, 3152, kMapFile,
                        "Error opening file: " + path);

    // One word less is the largest file that opens.
    const long long words = 2147483647;
    writeSparseFile(path, words * 2, {{words - 1, 0x0ABC}});
    ASSERT_TRUE(reader.initMapFileAndRead(set, path, 1, rfs, true));
    EXPECT_TRUE(reader.mapped());
    EXPECT_EQ(reader.wordCount(), words);
    // The last word stays readable, and the sample one past it is outside.
    EXPECT_EQ(reader.getNthIntMthChannelPlm(words, 1), 0x0ABC);
    expectOutside(words + 1, 1);
}

} // namespace
