/*
 * Checks a cache of recorder settings decoded from fixed-size pages that it reads through a
 * SettingsPageSource, along with the codec's encoders. FakePages stands in for the source: its
 * pages live in memory, reads are counted per page and can fail, and writes are recorded and can
 * be refused. Tests fill page bytes, build a RecorderSettingsPages over the source, and compare
 * settingValue, hardwareSettingByte or nthOrderedSettingValue with values worked out from those
 * bytes. Further tests check when pages are read, what resetSettings forgets, and how page 6 is
 * written back.
 */
#include "core/recorder/RecorderSettingsPages.h"
#include "core/recorderformat/SettingsPageCodec.h"
#include "core/recorder/RecorderSetting.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using Page = std::array<std::uint8_t, SettingsPageCodec::PageBytes>;

// Pages in memory, counting reads, with failures on demand.
class FakePages final : public SettingsPageSource {
public:
    FakePages() {
        for (auto& p : pages) {
            p.fill(0);
        }
    }
    bool isOpen() const override { return open; }
    // page is used as an index without a check, so callers must pass 0 to NrPages - 1. A failed
    // read returns 4 and leaves buffer64 untouched.
    long readPage(long page, std::uint8_t* buffer64) override {
        ++reads[static_cast<std::size_t>(page)];
        if (failRead) {
            return 4;
        }
        std::memcpy(buffer64, pages[static_cast<std::size_t>(page)].data(), 64);
        return 0;
    }
    long writePage(long page, std::uint8_t* buffer64) override {
        written.push_back(page);
        if (writeResult == 0) {
            std::memcpy(pages[static_cast<std::size_t>(page)].data(), buffer64, 64);
        }
        return writeResult;
    }

    std::array<Page, SettingsPageCodec::NrPages> pages{};
    // Read attempts per page, counted before failure is decided, so failed reads count too.
    std::array<int, SettingsPageCodec::NrPages> reads{};
    // The page of every write call, whether refused or not.
    std::vector<long> written;
    bool open = true;
    bool failRead = false;
    // A nonzero value makes writePage refuse: the page keeps its old bytes and the value is
    // returned.
    long writeResult = 0;
};

// Every byte is 0xFF, so each BCD nibble reads as 15. One byte gives 15 * 10 + 15 = 165, two give
// 165 * 100 + 165 = 16665, and so on.
TEST(RecorderSettingsPages, ErasedPagesDecodeAsTheirNibbles) {
    FakePages src;
    for (auto& p : src.pages) {
        p.fill(0xFF);
    }
    RecorderSettingsPages s(src);
    // A 0xFF sign byte makes VF negative, and an out-of-range VTF gives the VF value. Make reads
    // -1 when the break bit is set, and a trigger level of 255 is 100 %.
    const struct {
        const char* name;
        long number;
        long value;
    } cases[] = {
        {"bcd1 (calibration day)", RecorderSetting::CD, 165},
        {"bcd2 (calibration year)", RecorderSetting::CY, 16665},
        {"bcd3 (serial number)", RecorderSetting::SerialNumber, 1666665},
        {"bcd4 (K)", RecorderSetting::KVS, 166666665},
        {"signed bcd2 (Voff)", RecorderSetting::VF, -16665},
        {"signed bcd3 out of range gives Voff", RecorderSetting::VTF, -16665},
        {"long24 (ATRIG)", RecorderSetting::ATRIG, 0xFFFFFF},
        {"word (DAC)", RecorderSetting::DAC, 0xFFFF},
        {"byte (BP)", RecorderSetting::BP, 255},
        {"Make with break bit", RecorderSetting::Make, -1},
        {"trigger level 255", RecorderSetting::TLPct, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.settingValue(c.number), c.value);
    }
}

TEST(RecorderSettingsPages, PageLayout) {
    FakePages src;
    // Page 2 holds little-endian counts, page 7 holds BCD calibration data with a sign byte before
    // each signed value, and page 8 holds identity and serial number.
    auto& p2 = src.pages[2];
    p2[0] = 0x25, p2[1] = 0x01, p2[2] = 0x00; // measurement 293
    p2[4] = 0x64, p2[5] = 0x00, p2[6] = 0x00; // ATRIG 100
    p2[8] = 0x3C, p2[9] = 0x0A;               // DAC 0x0A3C
    p2[27] = 0x05;                            // bits 0 and 2
    auto& p7 = src.pages[7];
    p7[0] = 0x20, p7[1] = 0x23;                                 // 2023
    p7[2] = 0x14, p7[3] = 0x03, p7[4] = 0x02;                   // day 14, month 3, nr 2
    p7[5] = 0x37, p7[6] = 0x12;                                 // VSinit 3712
    p7[16] = 0x24, p7[17] = 0x98, p7[18] = 0x70;                // RS 249870
    p7[19] = 0x01, p7[20] = 0x18, p7[21] = 0x30;                // Voff -1830
    p7[22] = 0x00, p7[23] = 0x99, p7[24] = 0x86, p7[25] = 0x15; // K 998615
    p7[26] = 0x13, p7[27] = 0x80;                               // Rp 1380
    p7[28] = 0x20, p7[29] = 0x13, p7[30] = 0x47;                // Kt 201347
    p7[31] = 0x00, p7[32] = 0x00, p7[33] = 0x24, p7[34] = 0x70; // VTF 2470
    auto& p8 = src.pages[8];
    // Identity1 and Identity2 are single bytes, and Identity3 is bcd2(0x20, 0x19) = 2019.
    p8[0] = 0x02, p8[1] = 0x07, p8[2] = 0x20, p8[3] = 0x19;
    // Serial number as bcd3, which gives 204117.
    p8[16] = 0x20, p8[17] = 0x41, p8[18] = 0x17;
    // Trigger level raw byte: 128 * 100 / 255 rounds to 50 %.
    src.pages[6][31] = 128;
    RecorderSettingsPages s(src);
    // DAC reads bytes 8 and 9 low byte first, and DACLO and ADCHi are its two bytes. BP reads byte
    // 27 whole as 5, while the flag settings read 0 or 1. A sign byte of 0x01 also makes VF
    // negative. Unlisted numbers read 0.
    const struct {
        const char* name;
        long number;
        long value;
    } cases[] = {
        {"Measurement", RecorderSetting::Measurement, 293},
        {"ATRIG", RecorderSetting::ATRIG, 100},
        {"DAC", RecorderSetting::DAC, 0x0A3C},
        {"DACLO", RecorderSetting::DACLO, 0x3C},
        {"ADCHi", RecorderSetting::ADCHi, 0x0A},
        {"BP", RecorderSetting::BP, 5},
        {"TrigSel", RecorderSetting::TrigSel, 1},
        {"ExtTrigCode", RecorderSetting::ExtTrigCode, 1},
        {"SDR", RecorderSetting::SDR, 0},
        {"OFL", RecorderSetting::OFL, 0},
        {"bit 2", RecorderSetting::TriggerBit2, 1},
        {"bit 3", RecorderSetting::TriggerBit3, 0},
        {"CY", RecorderSetting::CY, 2023},
        {"CD", RecorderSetting::CD, 14},
        {"CM", RecorderSetting::CM, 3},
        {"Calib Nr", RecorderSetting::CalibNr, 2},
        {"VSinit", RecorderSetting::VSinit, 3712},
        {"RSRF", RecorderSetting::RSRF, 249870},
        {"VF", RecorderSetting::VF, -1830},
        {"KVS", RecorderSetting::KVS, 998615},
        {"RP", RecorderSetting::RP, 1380},
        {"KVT", RecorderSetting::KVT, 201347},
        {"VTF in range", RecorderSetting::VTF, 2470},
        {"537", RecorderSetting::Identity1, 2},
        {"538", RecorderSetting::Identity2, 7},
        {"539", RecorderSetting::Identity3, 2019},
        {"Serial Number", RecorderSetting::SerialNumber, 204117},
        {"TLRW", RecorderSetting::TLRW, 128},
        {"TLPct", RecorderSetting::TLPct, 50},
        {"unlisted number", 546, 0},
        {"unlisted number", 511, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.settingValue(c.number), c.value);
    }
}

// Byte 30 of page 6. In these cases bits 0 and 1 pick the pre-trigger code, from 0 = 100 % to 3 =
// 25 %. Bits 3 and 4 pick the speed: 100 kHz, 250 kHz, 500 kHz or 1 MHz. Bit 7 marks break, which
// reads -1 for Make. 0x65 shows that bits 2, 5 and 6 are ignored.
TEST(RecorderSettingsPages, HardwareByteSettings) {
    const struct {
        const char* name;
        std::uint8_t byte;
        long prePct, prePts, code, speed, make;
    } cases[] = {
        {"100 %, 100 kHz, make", 0x00, 100, 1048576, 0, 100000, 0},
        {"75 %, 250 kHz", 0x09, 75, 786432, 1, 250000, 0},
        {"50 %, 500 kHz", 0x12, 50, 524287, 2, 500000, 0},
        {"25 %, 1 MHz, break", 0x9B, 25, 262143, 3, 1000000, -1},
        {"uninterpreted bits ignored", 0x64 | 0x01, 75, 786432, 1, 100000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePages src;
        src.pages[6][30] = c.byte;
        RecorderSettingsPages s(src);
        EXPECT_EQ(s.hardwareSettingByte(), c.byte);
        EXPECT_EQ(s.settingValue(RecorderSetting::PreTrigTimeCode), c.prePct);
        // Pre-trigger points per code are 1048576, 786432, 524287 and 262143.
        EXPECT_EQ(s.settingValue(RecorderSetting::PreTriggerPts), c.prePts);
        EXPECT_EQ(s.settingValue(RecorderSetting::PreTrigCode), c.code);
        EXPECT_EQ(s.settingValue(RecorderSetting::SampleSpeedInHz), c.speed);
        EXPECT_EQ(s.settingValue(RecorderSetting::Make), c.make);
    }
}

TEST(RecorderSettingsPages, TriggerLevelPercentRoundsToNearest) {
    // raw * 100 / 255 rounded to the nearest: 1 gives 0.39 and so 0, and 2 gives 0.78 and so 1.
    for (const auto& [raw, pct] : {std::pair{0, 0L}, {128, 50L}, {255, 100L}, {1, 0L}, {2, 1L}}) {
        SCOPED_TRACE(raw);
        FakePages src;
        src.pages[6][31] = static_cast<std::uint8_t>(raw);
        RecorderSettingsPages s(src);
        EXPECT_EQ(s.settingValue(RecorderSetting::TLPct), pct);
    }
}

// Page 4 holds two series of 16 little-endian words, VT in bytes 0 to 31 and VS in bytes 32 to 63.
// Entry 15 of VS is bytes 62 and 63, giving 63 + 256 * 64.
TEST(RecorderSettingsPages, OrderedSeries) {
    FakePages src;
    for (int i = 0; i < 64; ++i) {
        src.pages[4][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    }
    RecorderSettingsPages s(src);
    EXPECT_EQ(s.nthOrderedSettingValue(0, RecorderSetting::VTSeries), 1 + 256 * 2);
    EXPECT_EQ(s.nthOrderedSettingValue(15, RecorderSetting::VTSeries), 31 + 256 * 32);
    EXPECT_EQ(s.nthOrderedSettingValue(0, RecorderSetting::VSSeries), 33 + 256 * 34);
    EXPECT_EQ(s.nthOrderedSettingValue(15, RecorderSetting::VSSeries), 63 + 256 * 64);
    // Numbers that are not series, and indexes outside 0 to 15, give 0.
    EXPECT_EQ(s.nthOrderedSettingValue(3, 614), 0);
    EXPECT_EQ(s.nthOrderedSettingValue(16, RecorderSetting::VSSeries), 0);
    EXPECT_EQ(s.nthOrderedSettingValue(-1, RecorderSetting::VTSeries), 0);
}

// SerialNumber and Identity1 share page 8, so both cost one read. A changed page is not seen until
// resetSettings clears the cache.
TEST(RecorderSettingsPages, PagesAreReadOnceUntilReset) {
    FakePages src;
    src.pages[8][16] = 0x12;
    RecorderSettingsPages s(src);
    EXPECT_EQ(s.settingValue(RecorderSetting::SerialNumber), 120000);
    EXPECT_EQ(s.settingValue(RecorderSetting::Identity1), 0);
    EXPECT_EQ(src.reads[8], 1);
    src.pages[8][16] = 0x13;
    EXPECT_EQ(s.settingValue(RecorderSetting::SerialNumber), 120000);
    s.resetSettings();
    // resetSettings marks the page unread without reading it again.
    EXPECT_FALSE(s.pageRead(8));
    EXPECT_EQ(s.settingValue(RecorderSetting::SerialNumber), 130000);
    EXPECT_EQ(src.reads[8], 2);
}

TEST(RecorderSettingsPages, ClosedConnectionReadsNothing) {
    FakePages src;
    // A closed source is not read at all, and the setting reads 0.
    src.open = false;
    src.pages[8][16] = 0x12;
    RecorderSettingsPages s(src);
    EXPECT_EQ(s.settingValue(RecorderSetting::SerialNumber), 0);
    EXPECT_FALSE(s.pageRead(8));
    EXPECT_EQ(src.reads[8], 0);
    EXPECT_FALSE(s.settingPagesRead());
}

// A failed read leaves the page unread, so the next access tries again.
TEST(RecorderSettingsPages, FailedReadIsRetriedAtNextAccess) {
    FakePages src;
    src.failRead = true;
    src.pages[8][16] = 0x12;
    RecorderSettingsPages s(src);
    EXPECT_EQ(s.settingValue(RecorderSetting::SerialNumber), 0);
    EXPECT_FALSE(s.pageRead(8));
    src.failRead = false;
    EXPECT_EQ(s.settingValue(RecorderSetting::SerialNumber), 120000);
    EXPECT_TRUE(s.pageRead(8));
    EXPECT_TRUE(s.settingPagesRead());
}

// The write changes only byte 30 of the cached page 6, recomputes the check byte, and writes page
// 6 alone.
TEST(RecorderSettingsPages, WriteKeepsThePageAndSetsItsCheckByte) {
    FakePages src;
    src.pages[6][31] = 200; // trigger level
    src.pages[6][5] = 0x33;
    RecorderSettingsPages s(src);
    EXPECT_EQ(s.hardwareSettingByte(), 0);
    bool written = false;
    s.setHardwareSettingsByte(0x92, written); // 500 kHz, 50 %, break
    EXPECT_TRUE(written);
    ASSERT_EQ(src.written, std::vector<long>{6});
    const Page& p = src.pages[6];
    EXPECT_EQ(p[30], 0x92);
    EXPECT_EQ(p[31], 200);
    EXPECT_EQ(p[5], 0x33);
    // The check byte is the low 8 bits of the sum of bytes 0 to 62, XOR PageCheckConstant.
    unsigned sum = 0;
    for (int i = 0; i < 63; ++i) {
        sum += p[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(p[63], static_cast<std::uint8_t>((sum & 0xFF) ^ SettingsPageCodec::PageCheckConstant));
    // The cache answers without another read.
    EXPECT_EQ(s.settingValue(RecorderSetting::SampleSpeedInHz), 500000);
    EXPECT_EQ(src.reads[6], 1);
}

// With page 6 not yet cached, the write reads it first, so byte 31 goes back unchanged.
TEST(RecorderSettingsPages, WriteFromAnUnreadCacheReadsThePageFirst) {
    FakePages src;
    src.pages[6][31] = 200;
    RecorderSettingsPages s(src);
    bool written = false;
    s.setHardwareSettingsByte(0x08, written);
    EXPECT_TRUE(written);
    EXPECT_EQ(src.pages[6][31], 200); // the trigger level survives

    // On a closed source nothing is read or written, and written turns false.
    FakePages closed;
    closed.open = false;
    RecorderSettingsPages c(closed);
    written = true;
    c.setHardwareSettingsByte(0x08, written);
    EXPECT_FALSE(written);
    EXPECT_TRUE(closed.written.empty());
}

TEST(RecorderSettingsPages, RefusedWriteKeepsTheNewByteInTheCache) {
    FakePages src;
    src.writeResult = 5;
    RecorderSettingsPages s(src);
    // Loads page 6 into the cache first.
    s.hardwareSettingByte();
    bool written = true;
    // The refused write still leaves 0x10 in the cache, while the source keeps 0.
    s.setHardwareSettingsByte(0x10, written);
    EXPECT_FALSE(written);
    EXPECT_EQ(s.hardwareSettingByte(), 0x10);
    EXPECT_EQ(src.pages[6][30], 0);
}

// Each encoder writes into b what the matching decoder reads back.
TEST(SettingsPageCodec, EncodersRoundTrip) {
    using namespace SettingsPageCodec;
    std::uint8_t b[8]{};
    for (long v : {0L, 7L, 99L, 1234L, 9999L}) {
        putBcd(b, 2, v);
        EXPECT_EQ(bcd2(b[0], b[1]), v);
    }
    for (long v : {0L, 204117L, 999999L}) {
        putBcd(b, 3, v);
        EXPECT_EQ(bcd3(b[0], b[1], b[2]), v);
    }
    putBcd(b, 4, 99999999);
    EXPECT_EQ(bcd4(b[0], b[1], b[2], b[3]), 99999999);
    for (long v : {-9999L, -1L, 0L, 1830L}) {
        // putSignedBcd puts the sign in b[0] and the digits after it, and applySign combines the
        // two.
        putSignedBcd(b, 2, v);
        EXPECT_EQ(applySign(b[0], bcd2(b[1], b[2])), v);
    }
    putLong24(b, 1048575);
    EXPECT_EQ(long24(b[0], b[1], b[2]), 1048575);
    EXPECT_EQ(bcd1(0xFF), 165);
}

} // namespace
