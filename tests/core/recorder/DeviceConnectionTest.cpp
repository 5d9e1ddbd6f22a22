// The device connection and the cable over a recording stand-in library (FakeQuenlo2.cpp),
// loaded through the real dlopen path.
#include "core/recorder/UsbControlLogic.h"
#include "core/recorder/DeviceConnection.h"
#include "core/recorder/RecorderCable.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"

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

class FakeLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConnection::UseLibrary(FAKE_QUENLO2);
        ASSERT_TRUE(DeviceConnection::bOpenIfNeeded());
        DeviceConnection::Close();
        fakeVariable<int>("fakeOpenCalls") = 0;
        fakeVariable<int>("fakeCloseCalls") = 0;
        fakeVariable<std::int32_t>("fakeReadTestResult") = 0;
    }
    void TearDown() override { DeviceConnection::UseLibrary(""); }
};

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

TEST(DeviceConnection, UnusableLibraryRaisesItsErrorAtOpen) {
    const struct {
        const char* name;
        std::string library;
        long number;
        std::string description;
    } cases[] = {
        {"missing library", "/nonexistent/libquenlo2.so", DeviceConnection::ErrLibraryNotFound,
         "File not found: /nonexistent/libquenlo2.so"},
        {"missing function", FAKE_QUENLO2_PARTIAL, DeviceConnection::ErrEntryPoint,
         std::string("Can't find DLL entry point Quenlo2_ReadTestRaw in ") + FAKE_QUENLO2_PARTIAL},
    };
    ScriptedUserInteraction ui;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceConnection::UseLibrary(c.library);
        expectNumberedError([] { DeviceConnection::bOpenIfNeeded(); }, c.number, c.description);
        EXPECT_FALSE(DeviceConnection::bIsOpen());
        std::uint8_t page[64]{};
        EXPECT_EQ(DeviceConnection::lReadPage(2, page), 1);
        EXPECT_EQ(DeviceConnection::lWritePage(6, page), 8196);
        std::vector<std::int16_t> raw(1048576, 5);
        bool ok = true;
        long result = 0;
        DeviceConnection::ReadTest(raw.data(), {}, ok, result);
        EXPECT_FALSE(ok);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(raw[0], 5);

        // The control passes the error to its host unchanged.
        UsbControlLogic control;
        expectNumberedError([&] { control.InitCable(); }, c.number, c.description);
        expectNumberedError([&] { control.SetForProgram(); }, c.number, c.description);
        long code = 0;
        TempDir dir;
        control.setFileNameRoot(dir.file("t"));
        expectNumberedError([&] { control.StoreTestToFile(code); }, c.number, c.description);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    DeviceConnection::UseLibrary("");
}

TEST_F(FakeLibrary, OpenAndClose) {
    EXPECT_TRUE(DeviceConnection::bOpenIfNeeded());
    EXPECT_TRUE(DeviceConnection::bOpenIfNeeded());
    EXPECT_EQ(fakeVariable<int>("fakeOpenCalls"), 1);
    EXPECT_TRUE(DeviceConnection::bIsOpen());
    DeviceConnection::Close();
    DeviceConnection::Close();
    EXPECT_EQ(fakeVariable<int>("fakeCloseCalls"), 1);
    EXPECT_FALSE(DeviceConnection::bIsOpen());

    fakeVariable<std::int32_t>("fakeOpenResult") = 0;
    EXPECT_FALSE(DeviceConnection::bOpenIfNeeded());
    EXPECT_FALSE(DeviceConnection::bIsOpen());
    std::uint8_t page[64]{};
    EXPECT_EQ(DeviceConnection::lReadPage(2, page), 1);
    fakeVariable<std::int32_t>("fakeOpenResult") = 77;
}

TEST_F(FakeLibrary, CloseCableRaisesItsEventOnlyWhenOpen) {
    RecorderCable cable;
    std::vector<bool> events;
    cable.setCableOpenClosedChangeHandler([&](bool open) { events.push_back(open); });
    cable.CloseCable();
    EXPECT_TRUE(events.empty());
    DeviceConnection::bOpenIfNeeded();
    EXPECT_TRUE(cable.bCableOpen());
    EXPECT_TRUE(events.empty()); // opening raises nothing
    cable.CloseCable();
    EXPECT_EQ(events, std::vector<bool>{false});
    EXPECT_FALSE(cable.bCableOpen());
}

TEST_F(FakeLibrary, DownloadOrdersTheRingFromTheOldestSample) {
    const struct {
        const char* name;
        long atrig, pre, firstRingWord;
    } cases[] = {
        {"25 % wraps", 100, 262143, 786533},
        {"no wrap", 500000, 262143, 237857},
        {"100 % starts at the trigger", 100, 1048576, 100},
    };
    RecorderCable cable;
    std::vector<long> progress;
    cable.setPercentDoneHandler([&](long p) { progress.push_back(p); });
    DeviceConnection::bOpenIfNeeded();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        progress.clear();
        cable.DownloadToArray(c.atrig, c.pre);
        EXPECT_TRUE(cable.bDownloadOK());
        EXPECT_EQ(progress, (std::vector<long>{0, 50, 100}));
        EXPECT_EQ(cable.lPercentDone(), 100);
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
    DeviceConnection::bOpenIfNeeded();
    fakeVariable<std::int32_t>("fakeReadTestResult") = 3;
    cable.DownloadToArray(0, 0);
    EXPECT_FALSE(cable.bDownloadOK());
    EXPECT_EQ(cable.lDownloadResult(), 3);
    EXPECT_EQ(cable.orderedSamples()[5], 5);
}

TEST_F(FakeLibrary, ProgressHandlerErrorsDoNotStopTheDownload) {
    RecorderCable cable;
    int calls = 0;
    cable.setPercentDoneHandler([&](long) {
        ++calls;
        throw NumberedError(1, "test", "display failed");
    });
    DeviceConnection::bOpenIfNeeded();
    cable.DownloadToArray(0, 0);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(cable.bDownloadOK());
}

TEST_F(FakeLibrary, DownloadWithoutConnectionLeavesTheFailureFlag) {
    RecorderCable cable;
    cable.DownloadToArray(0, 0);
    EXPECT_FALSE(cable.bDownloadOK());
    EXPECT_EQ(fakeVariable<int>("fakeOpenCalls"), 0);
}

TEST_F(FakeLibrary, WriteArrayToFile) {
    TempDir dir;
    RecorderCable cable;
    DeviceConnection::bOpenIfNeeded();
    cable.DownloadToArray(100, 262143);

    // An existing longer file is replaced whole.
    const std::string path = dir.file("t.raw");
    writeBytes(path, std::string(3000000, 'x'));
    bool written = false;
    cable.WriteArrayToFile(path, written);
    EXPECT_TRUE(written);
    const std::string bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 2097152u);
    const std::uint16_t* s = cable.orderedSamples();
    for (long i : {0L, 1L, 262143L, 1048575L}) {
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
        written = true;
        cable.WriteArrayToFile(b.path, written);
        EXPECT_FALSE(written);
    }
    // Nothing but the good file and the folder: no temporary left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

} // namespace
