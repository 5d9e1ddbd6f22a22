// The simulated recorder through the real device library (dlopen of libquenlo2.so).
#include "core/recordersim/RecorderSimulator.h"
#include "core/base/MemoryFiles.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/recorder/DeviceConnection.h"
#include "core/recorder/RecorderCable.h"
#include "core/recorder/RecorderSetting.h"
#include "core/recorder/RecorderSettingsPages.h"
#include "core/recorderformat/SettingsPageCodec.h"
#include "core/recordersim/RecorderImage.h"
#include "core/testdata/Qn2VodModel.h"

#include "tests/support/SimulatedRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Collects every percent reported during one download of the given trigger position and
// pre-trigger, both 0 by default. The handler is removed before returning because its lambda
// refers to the local vector.
std::vector<long> downloadProgress(RecorderCable& cable, long atrig = 0, long pre = 0) {
    std::vector<long> progress;
    cable.setPercentDoneHandler([&](long p) { progress.push_back(p); });
    cable.downloadToArray(atrig, pre);
    cable.setPercentDoneHandler(nullptr);
    return progress;
}

TEST(RecorderSimulator, FolderIsMadeOnFirstUseWithTheModelsTest) {
    // With false, the folder does not exist until the first openIfNeeded creates it.
    SimulatedRecorder rec(SimulatedRecorder::quickSetup(), false);
    ASSERT_FALSE(fs::exists(rec.folder()));
    ASSERT_TRUE(DeviceConnection::openIfNeeded());
    // The pages file holds 33 pages of 64 bytes, 2112 bytes in all, and the memory file holds
    // 2097152 bytes, which is 1048576 two-byte words.
    EXPECT_EQ(fs::file_size(rec.file("pages.bin")), 33u * 64u);
    EXPECT_EQ(fs::file_size(rec.file("memory.bin")), 2097152u);
    EXPECT_TRUE(fs::exists(rec.file("recorder.ini")));

    // The pages hold the model's identity, calibration and test.
    const Qn2RecorderValues v = RecorderImage::record(RecorderSimulator::Setup{}).values;
    RecorderSettingsPages s;
    const struct {
        const char* name;
        long number;
        long value;
    } cases[] = {
        {"serial", RecorderSetting::SerialNumber, v.serialNumber},
        {"ATRIG", RecorderSetting::ATRIG, v.atrig},
        {"measurement", RecorderSetting::Measurement, v.measurement},
        {"DAC", RecorderSetting::DAC, v.dac},
        {"BP", RecorderSetting::BP, v.triggerFlags},
        {"speed", RecorderSetting::SampleSpeedInHz, v.sampleSpeedHz},
        {"pre-trigger", RecorderSetting::PreTrigTimeCode, v.preTriggerPercent},
        {"trigger level", RecorderSetting::TLRW, v.trigLevelRaw},
        {"CY", RecorderSetting::CY, v.calibYear},
        {"CD", RecorderSetting::CD, v.calibDay},
        {"CM", RecorderSetting::CM, v.calibMonth},
        {"calib nr", RecorderSetting::CalibNr, v.calibNr},
        {"VSinit", RecorderSetting::VSinit, v.init},
        {"VF", RecorderSetting::VF, v.vf},
        {"VTF", RecorderSetting::VTF, v.vtfAsRead()},
        {"KVS", RecorderSetting::KVS, v.kvs},
        {"KVT", RecorderSetting::KVT, v.kvt},
        {"RP", RecorderSetting::RP, v.rp},
        {"RSRF", RecorderSetting::RSRF, v.rsrf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.settingValue(c.number), c.value);
    }
    // The 16 VT and 16 VS series values are compared in their order.
    for (long n = 0; n < 16; ++n) {
        EXPECT_EQ(s.nthOrderedSettingValue(n, RecorderSetting::VTSeries), v.vt[std::size_t(n)]);
        EXPECT_EQ(s.nthOrderedSettingValue(n, RecorderSetting::VSSeries), v.vs[std::size_t(n)]);
    }
}

TEST(RecorderSimulator, NoneMeansNoRecorder) {
    // The empty library name and the "none" value together keep any connection from opening.
    DeviceConnection::useLibrary("");
    ::setenv("QUENLO2_SIMULATOR", "none", 1);
    EXPECT_FALSE(DeviceConnection::openIfNeeded());
    EXPECT_FALSE(DeviceConnection::isOpen());
    ::unsetenv("QUENLO2_SIMULATOR");
}

TEST(RecorderSimulator, DefaultFolder) {
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    ::unsetenv("QUENLO2_SIMULATOR");
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(RecorderSimulator::folder(), "/data/home/quenlo2-simulator");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RecorderSimulator::folder(), "/home/someone/.local/share/quenlo2-simulator");
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(RecorderSimulator, ProgressRisesFrom0To100) {
    SimulatedRecorder rec;
    ASSERT_TRUE(DeviceConnection::openIfNeeded());
    RecorderCable cable;
    const auto progress = downloadProgress(cable);
    // The progress needs at least three values, must start at 0, end at 100 and rise strictly, so
    // no value repeats.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i], progress[i - 1]);
    }
    EXPECT_TRUE(cable.downloadOk());
}

TEST(RecorderSimulator, DownloadIsTheModelsRing) {
    const auto setup = SimulatedRecorder::quickSetup();
    SimulatedRecorder rec(setup);
    ASSERT_TRUE(DeviceConnection::openIfNeeded());
    std::vector<std::int16_t> raw(1048576);
    bool ok = false;
    long result = -1;
    // The download lands in 1048576 signed 16-bit words.
    DeviceConnection::readTest(raw.data(), {}, ok, result);
    ASSERT_TRUE(ok);
    const auto ring = Qn2VodModel(RecorderImage::modelParams(setup)).ringWords();
    long bad = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // The cast to uint16 keeps sign bits out of the shift, and only the 12 bits above the
        // lowest two are compared with the model's ring.
        bad += ((static_cast<std::uint16_t>(raw[i]) >> 2) & 0xFFF) != ((ring[i] >> 2) & 0xFFF);
    }
    EXPECT_EQ(bad, 0);
}

TEST(RecorderSimulator, PageWrites) {
    SimulatedRecorder rec;
    ASSERT_TRUE(DeviceConnection::openIfNeeded());
    std::uint8_t page[64]{};
    ASSERT_EQ(DeviceConnection::readPage(6, page), 0);
    page[30] = 0x0A;
    // After byte 30 changes, the check byte in the last position is recomputed so that the page is
    // valid.
    page[63] = SettingsPageCodec::checkByte(page);

    std::uint8_t wrongCheck[64];
    std::copy(page, page + 64, wrongCheck);
    // Flipping the lowest bit makes the check byte wrong.
    wrongCheck[63] ^= 1;
    const struct {
        const char* name;
        long page;
        std::uint8_t* bytes;
        long result;
    } cases[] = {
        {"wrong check byte", 6, wrongCheck, RecorderSimulator::WriteRefused},
        {"read-only page", 2, page, RecorderSimulator::PageReadOnly},
        {"no such page", 33, page, RecorderSimulator::BadPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceConnection::writePage(c.page, c.bytes), c.result);
        std::uint8_t now[64]{};
        ASSERT_EQ(DeviceConnection::readPage(6, now), 0);
        // After each refused write, byte 30 of page 6 still holds its old value.
        EXPECT_NE(now[30], 0x0A);
    }
    // The valid page is accepted and read back with the new byte.
    EXPECT_EQ(DeviceConnection::writePage(6, page), 0);
    std::uint8_t now[64]{};
    ASSERT_EQ(DeviceConnection::readPage(6, now), 0);
    EXPECT_EQ(now[30], 0x0A);
}

TEST(RecorderSimulator, DamagedFolders) {
    struct Case {
        const char* name;
        std::function<void(const SimulatedRecorder&)> damage;
        long page8Result;
        long downloadResult;
    };
    const Case cases[] = {
        {"pages cut short",
         [](const SimulatedRecorder& r) { fs::resize_file(r.file("pages.bin"), 300); },
         RecorderSimulator::PageMissing, 0},
        {"memory cut short",
         [](const SimulatedRecorder& r) { fs::resize_file(r.file("memory.bin"), 1000000); }, 0,
         RecorderSimulator::MemoryMissing},
        {"memory missing", [](const SimulatedRecorder& r) { fs::remove(r.file("memory.bin")); }, 0,
         RecorderSimulator::MemoryMissing},
        {"download breaks off",
         [](const SimulatedRecorder& r) {
             RecorderSimulator::setFailDownloadAtPercent(r.folder(), 40);
         },
         0, RecorderSimulator::TransferFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedRecorder rec;
        c.damage(rec);
        ASSERT_TRUE(DeviceConnection::openIfNeeded());
        std::uint8_t page[64]{};
        EXPECT_EQ(DeviceConnection::readPage(8, page), c.page8Result);
        RecorderCable cable;
        const auto progress = downloadProgress(cable);
        EXPECT_EQ(cable.downloadResult(), c.downloadResult);
        EXPECT_EQ(cable.downloadOk(), c.downloadResult == 0);
        if (c.downloadResult == RecorderSimulator::TransferFailed) {
            // A download that breaks off at 40 % reports 40 as its last percent.
            EXPECT_EQ(progress.back(), 40);
        }
    }
}

// The fuzz harness keeps pages.bin in memory: the page reader's bounds hold there as on disk.
TEST(RecorderSimulator, PagesInMemoryAreReadWithTheSameBounds) {
    const auto memory = std::make_shared<MemoryFiles>();
    memory->mount("/recorder-test-memory/");
    Services withMemory = services();
    withMemory.files = memory;
    const ScopedServices scope(withMemory);
    const std::string folder = "/recorder-test-memory/rec";
    const std::string path = folder + "/" + RecorderSimulator::PagesFile;
    std::string bytes(33 * 64, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte holds its page number, so the first and last byte of a read show which page
        // came back.
        bytes[i] = static_cast<char>(i / 64);
    }
    const struct {
        std::size_t length;
        long lastWholePage; // -1: none
    } cases[] = {{33 * 64, 32}, {33 * 64 - 1, 31}, {64, 0}, {63, -1}, {0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        memory->open(path) = bytes.substr(0, c.length);
        for (const long page : {-1L, 0L, 1L, 31L, 32L, 33L}) {
            std::uint8_t got[64]{};
            const long result = RecorderSimulator::readPage(folder, page, got);
            // Pages outside 0 to 32 are BadPage whatever the length; pages past the last whole one
            // are PageMissing.
            if (page < 0 || page > 32) {
                EXPECT_EQ(result, RecorderSimulator::BadPage) << page;
            } else if (page <= c.lastWholePage) {
                EXPECT_EQ(result, RecorderSimulator::Ok) << page;
                EXPECT_EQ(got[0], page);
                EXPECT_EQ(got[63], page);
            } else {
                EXPECT_EQ(result, RecorderSimulator::PageMissing) << page;
            }
        }
        RecorderSimulator::Pages pages{};
        // readPages succeeds only when all 33 pages are whole.
        EXPECT_EQ(RecorderSimulator::readPages(folder, pages), c.lastWholePage == 32);
    }
    memory->remove(path);
    std::uint8_t page[64]{};
    EXPECT_EQ(RecorderSimulator::readPage(folder, 0, page), RecorderSimulator::PageMissing);
    RecorderSimulator::Pages pages{};
    pages[6][0] = 0x5A;
    // writePages creates the file again in memory, so page 6 reads back with its first byte.
    RecorderSimulator::writePages(folder, pages);
    EXPECT_EQ(RecorderSimulator::readPage(folder, 6, page), RecorderSimulator::Ok);
    EXPECT_EQ(page[0], 0x5A);
    // Nothing was written to the real disk.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(RecorderSimulator, APage6WriteDecidesTheNextTest) {
    SimulatedRecorder rec;
    ASSERT_TRUE(DeviceConnection::openIfNeeded());
    const std::string memoryBefore = readBytes(rec.file("memory.bin"));
    {
        RecorderSettingsPages s;
        ASSERT_EQ(s.settingValue(RecorderSetting::Measurement), 41);
        bool written = false;
        s.setHardwareSettingsByte(8 + 2, written); // 250 kHz, 50 %
        ASSERT_TRUE(written);
    }
    // Closing and reopening the connection is what makes the written settings take effect.
    DeviceConnection::close();
    ASSERT_TRUE(DeviceConnection::openIfNeeded());
    RecorderSettingsPages s;
    // The new test is numbered 42 and uses the programmed speed and pre-trigger; the serial number
    // is unchanged, while ATRIG and the memory file both change.
    EXPECT_EQ(s.settingValue(RecorderSetting::Measurement), 42);
    EXPECT_EQ(s.settingValue(RecorderSetting::SampleSpeedInHz), 250000);
    EXPECT_EQ(s.settingValue(RecorderSetting::PreTriggerPts), 524287);
    EXPECT_EQ(s.settingValue(RecorderSetting::SerialNumber), 204117);
    EXPECT_NE(s.settingValue(RecorderSetting::ATRIG), 300000);
    EXPECT_NE(readBytes(rec.file("memory.bin")), memoryBefore);
    // Only one new test per programming.
    DeviceConnection::close();
    ASSERT_TRUE(DeviceConnection::openIfNeeded());
    RecorderSettingsPages again;
    // Reopening a second time keeps test 42.
    EXPECT_EQ(again.settingValue(RecorderSetting::Measurement), 42);
}

TEST(RecorderSimulator, ParametersTheModelRefusesAreReported) {
    TempDir dir;
    auto setup = SimulatedRecorder::quickSetup();
    // The model refuses a speed of 123456 Hz.
    setup.sampleSpeedHz = 123456;
    try {
        RecorderSimulator::makeFolder(dir.file("sim"), setup);
        ADD_FAILURE() << "no error";
    } catch (const NumberedError& e) {
        // The refusal arrives as numbered error 5 from "Test Data Model", and no pages file is
        // left behind.
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.source(), "Test Data Model");
    }
    EXPECT_FALSE(fs::exists(dir.file("sim/pages.bin")));
}

TEST(RecorderImage, PagesRoundTripTheSetup) {
    auto setup = SimulatedRecorder::quickSetup();
    setup.sampleSpeedHz = 500000;
    setup.preTriggerPercent = 75;
    setup.breakEdge = false;
    setup.triggerLevelRaw = 77;
    setup.serialNumber = 123456;
    setup.measurement = 999;
    // Each changed setup value must come back from the pages that record made.
    const auto back = RecorderImage::setupOfPages(RecorderImage::record(setup).pages);
    EXPECT_EQ(back.sampleSpeedHz, 500000);
    EXPECT_EQ(back.preTriggerPercent, 75);
    EXPECT_FALSE(back.breakEdge);
    EXPECT_EQ(back.triggerLevelRaw, 77);
    EXPECT_EQ(back.serialNumber, 123456);
    EXPECT_EQ(back.measurement, 999);
}

} // namespace
