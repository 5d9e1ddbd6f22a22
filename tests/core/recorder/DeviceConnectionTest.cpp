// The device connection and the cable over a recording stand-in library (FakeQuenlo2.cpp),
// loaded through the real dlopen path.
#include "core/recorder/DeviceConnection.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/recorder/DeviceLibrary.h"
#include "core/recorder/RecorderCable.h"
#include "core/recorder/UsbControlLogic.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

template <typename T> T& fakeVariable(const char* name) {
    void* h = dlopen(FAKE_QUENLO2, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(h, nullptr);
    void* p = dlsym(h, name);
    dlclose(h);
    return *static_cast<T*>(p);
}

// The stand-in library in a device library of the test's own, installed for the test.
class FakeLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConnection::useLibrary(FAKE_QUENLO2);
        ASSERT_TRUE(DeviceConnection::openIfNeeded());
        DeviceConnection::close();
        fakeVariable<int>("fakeOpenCalls") = 0;
        fakeVariable<int>("fakeCloseCalls") = 0;
        fakeVariable<std::int32_t>("fakeReadTestResult") = 0;
    }
    // Declared before installed, which refers to it, so it is built first and torn down last.
    DeviceLibrary library;
    const ScopedDeviceLibrary installed{library};
};

// A local check of the error's number, the source USBforQN2, and a description starting with
// start, which rfind at position 0 tests. Errors of other types pass out of the check.
void expectNumberedError(const std::function<void()>& f, long number, const std::string& start) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.source(), "USBforQN2");
        EXPECT_EQ(e.description().rfind(start, 0), 0u) << e.description();
    }
}

// Without the fixture, the default device library is used.
TEST(DeviceConnection, UnusableLibraryRaisesItsErrorAtOpen) {
    const struct {
        const char* name;
        std::string library;
        long number;
        std::string description;
    } cases[] = {
        {"missing library", "/nonexistent/libquenlo2.so", 53,
         "File not found: /nonexistent/libquenlo2.so"},
        {"missing function", FAKE_QUENLO2_PARTIAL, 453,
         std::string("Can't find DLL entry point Quenlo2_ReadTestRaw in ") + FAKE_QUENLO2_PARTIAL},
    };
    ScriptedUserInteraction ui;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceConnection::useLibrary(c.library);
        expectNumberedError([] { DeviceConnection::openIfNeeded(); }, c.number, c.description);
        // After the failed open, each call reports failure by value instead of raising. readPage
        // gives 1, writePage gives 8196, and readTest gives ok false and result 1 and leaves the
        // buffer as it was filled.
        EXPECT_FALSE(DeviceConnection::isOpen());
        std::uint8_t page[64]{};
        EXPECT_EQ(DeviceConnection::readPage(2, page), 1);
        EXPECT_EQ(DeviceConnection::writePage(6, page), 8196);
        std::vector<std::int16_t> raw(1048576, 5);
        bool ok = true;
        long result = 0;
        DeviceConnection::readTest(raw.data(), {}, ok, result);
        EXPECT_FALSE(ok);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(raw[0], 5);

        // The control passes the error to its host unchanged.
        UsbControlLogic control;
        expectNumberedError([&] { control.initCable(); }, c.number, c.description);
        expectNumberedError([&] { control.setForProgram(); }, c.number, c.description);
        long code = 0;
        TempDir dir;
        control.setFileNameRoot(dir.file("t"));
        expectNumberedError([&] { control.storeTestToFile(code); }, c.number, c.description);
        // A failed store leaves the code at 0 and creates no file.
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    // Replaces the bad path so later tests do not start from it.
    DeviceConnection::useLibrary("");
}

TEST_F(FakeLibrary, OpenAndClose) {
    // A second open and a second close each reach the library only once.
    EXPECT_TRUE(DeviceConnection::openIfNeeded());
    EXPECT_TRUE(DeviceConnection::openIfNeeded());
    EXPECT_EQ(fakeVariable<int>("fakeOpenCalls"), 1);
    EXPECT_TRUE(DeviceConnection::isOpen());
    DeviceConnection::close();
    DeviceConnection::close();
    EXPECT_EQ(fakeVariable<int>("fakeCloseCalls"), 1);
    EXPECT_FALSE(DeviceConnection::isOpen());

    // Makes Quenlo2_Open return 0, which the connection treats as failure.
    fakeVariable<std::int32_t>("fakeOpenResult") = 0;
    EXPECT_FALSE(DeviceConnection::openIfNeeded());
    EXPECT_FALSE(DeviceConnection::isOpen());
    std::uint8_t page[64]{};
    EXPECT_EQ(DeviceConnection::readPage(2, page), 1);
    // SetUp does not reset this value, so the test puts back its starting 77 itself.
    fakeVariable<std::int32_t>("fakeOpenResult") = 77;
}

TEST_F(FakeLibrary, AnInstalledLibraryHasAConnectionOfItsOwn) {
    ASSERT_TRUE(DeviceConnection::openIfNeeded());
    {
        DeviceLibrary inner;
        const ScopedDeviceLibrary innerInstalled(inner);
        // A newly installed library starts closed and needs its own useLibrary before opening,
        // which calls Quenlo2_Open a second time.
        EXPECT_FALSE(DeviceConnection::isOpen());
        DeviceConnection::useLibrary(FAKE_QUENLO2);
        ASSERT_TRUE(DeviceConnection::openIfNeeded());
        EXPECT_EQ(fakeVariable<int>("fakeOpenCalls"), 2);
        EXPECT_EQ(fakeVariable<int>("fakeCloseCalls"), 0);
    }
    // The inner one closed its connection as it went; the outer one is still open.
    EXPECT_EQ(fakeVariable<int>("fakeCloseCalls"), 1);
    EXPECT_TRUE(DeviceConnection::isOpen());
    EXPECT_TRUE(library.isOpen());
}

// closeCable on a closed cable raises no event. A connection opened through DeviceConnection still
// shows as open on the cable.
TEST_F(FakeLibrary, CloseCableRaisesItsEventOnlyWhenOpen) {
    RecorderCable cable;
    std::vector<bool> events;
    cable.setCableOpenClosedChangeHandler([&](bool open) { events.push_back(open); });
    cable.closeCable();
    EXPECT_TRUE(events.empty());
    DeviceConnection::openIfNeeded();
    EXPECT_TRUE(cable.cableOpen());
    EXPECT_TRUE(events.empty()); // opening raises nothing
    cable.closeCable();
    EXPECT_EQ(events, std::vector<bool>{false});
    EXPECT_FALSE(cable.cableOpen());
}

TEST_F(FakeLibrary, DownloadOrdersTheRingFromTheOldestSample) {
    const struct {
        const char* name;
        // firstRingWord is atrig - pre wrapped into the 1048576-word ring: 100 - 262143 + 1048576
        // = 786533, 500000 - 262143 = 237857, and 100 - 1048576 + 1048576 = 100.
        long atrig, pre, firstRingWord;
    } cases[] = {
        {"25 % wraps", 100, 262143, 786533},
        {"no wrap", 500000, 262143, 237857},
        {"100 % starts at the trigger", 100, 1048576, 100},
    };
    RecorderCable cable;
    std::vector<long> progress;
    cable.setPercentDoneHandler([&](long p) { progress.push_back(p); });
    DeviceConnection::openIfNeeded();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        progress.clear();
        cable.downloadToArray(c.atrig, c.pre);
        EXPECT_TRUE(cable.downloadOk());
        EXPECT_EQ(progress, (std::vector<long>{0, 50, 100}));
        EXPECT_EQ(cable.percentDone(), 100);
        const std::uint16_t* s = cable.orderedSamples();
        long bad = 0;
        for (long i = 0; i < RecorderCable::RingWords; ++i) {
            const long ring = (c.firstRingWord + i) % RecorderCable::RingWords;
            bad += s[i] != (ring & 0xFFF);
        }
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(FakeLibrary, FailedDownloadIsOrderedAndReported) {
    RecorderCable cable;
    DeviceConnection::openIfNeeded();
    // A nonzero result from Quenlo2_ReadTestRaw marks the download as failed, yet the samples are
    // still ordered. With atrig 0 and pre 0, sample 5 is ring word 5.
    fakeVariable<std::int32_t>("fakeReadTestResult") = 3;
    cable.downloadToArray(0, 0);
    EXPECT_FALSE(cable.downloadOk());
    EXPECT_EQ(cable.downloadResult(), 3);
    EXPECT_EQ(cable.orderedSamples()[5], 5);
}

TEST_F(FakeLibrary, ProgressHandlerErrorsDoNotStopTheDownload) {
    RecorderCable cable;
    int calls = 0;
    // Throws on each of the three progress calls.
    cable.setPercentDoneHandler([&](long) {
        ++calls;
        throw NumberedError(ErrorNumber::InvalidArgument, "test", "display failed");
    });
    DeviceConnection::openIfNeeded();
    cable.downloadToArray(0, 0);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(cable.downloadOk());
}

TEST_F(FakeLibrary, DownloadWithoutConnectionLeavesTheFailureFlag) {
    RecorderCable cable;
    // The cable does not open the connection itself.
    cable.downloadToArray(0, 0);
    EXPECT_FALSE(cable.downloadOk());
    EXPECT_EQ(fakeVariable<int>("fakeOpenCalls"), 0);
}

TEST_F(FakeLibrary, WriteArrayToFile) {
    TempDir dir;
    RecorderCable cable;
    DeviceConnection::openIfNeeded();
    cable.downloadToArray(100, 262143);

    // An existing longer file is replaced whole.
    const std::string path = dir.file("t.raw");
    // This file is longer than the 2097152 bytes to be written, so a file that were only
    // overwritten would keep its old tail.
    writeBytes(path, std::string(3000000, 'x'));
    bool written = false;
    cable.writeArrayToFile(path, written);
    EXPECT_TRUE(written);
    const std::string bytes = readBytes(path);
    // 1048576 ordered samples at two bytes each.
    ASSERT_EQ(bytes.size(), 2097152u);
    const std::uint16_t* s = cable.orderedSamples();
    for (long i : {0L, 1L, 262143L, 1048575L}) {
        // Each sample is stored low byte first.
        const auto lo = static_cast<unsigned char>(bytes[static_cast<std::size_t>(2 * i)]);
        const auto hi = static_cast<unsigned char>(bytes[static_cast<std::size_t>(2 * i + 1)]);
        EXPECT_EQ(lo + 256 * hi, s[i]) << i;
    }

    const struct {
        const char* name;
        std::string path;
    } bad[] = {
        {"folder missing", dir.file("missing/t.raw")},
        {"a folder in the way", dir.file("folder.raw")},
        {"empty name", ""},
    };
    std::filesystem::create_directory(dir.file("folder.raw"));
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        // Set to true first, so a false result shows that each failure resets it.
        written = true;
        cable.writeArrayToFile(b.path, written);
        EXPECT_FALSE(written);
    }
    // Nothing but the good file and the folder: no temporary left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // t.raw and folder.raw are the only entries.
    EXPECT_EQ(entries, 2);
}

} // namespace
