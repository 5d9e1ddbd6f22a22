// Readers of a data set and another process editing it: an opening never sees an edit half
// done, and later reads of the points see another process's edit whole.
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/FileLock.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/Services.h"
#include "core/base/SetFile.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another process editing the set in two steps under the set's exclusive lock: it does the
// first step, tells the test, and does the second only when the test says so.
class Editor {
public:
    Editor(const std::string& set, const std::function<void()>& first,
           const std::function<void()>& second) {
        if (::pipe(done_) != 0 || ::pipe(go_) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            {
                const FileLock lock(set);
                first();
                (void)!::write(done_[1], "1", 1);
                char c = 0;
                (void)!::read(go_[0], &c, 1);
                second();
            }
            ::_exit(0);
        }
    }
    ~Editor() {
        finish();
        for (int fd : {done_[0], done_[1], go_[0], go_[1]}) {
            ::close(fd);
        }
    }
    bool started() const { return pid_ > 0; }
    // Waits until the first step is written.
    bool firstStepDone() {
        char c = 0;
        return ::read(done_[0], &c, 1) == 1;
    }
    // Lets the second step go and waits until the editor has let go of the set.
    void finish() {
        if (pid_ > 0) {
            (void)!::write(go_[1], "1", 1);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int done_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

// True when some process waits for a lock on the file (an entry "-> FLOCK" in /proc/locks).
bool someoneWaitsFor(const std::string& lockFile) {
    struct stat st {};
    if (::stat(lockFile.c_str(), &st) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The services in force with openings that write nothing, as the commands open.
Services openingForReading() {
    Services s = services();
    s.openingWritesNothing = true;
    return s;
}

class SharedReading : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::ifstream("/proc/locks")) {
            GTEST_SKIP() << "no /proc/locks to see a waiting reader";
        }
    }
    void TearDown() override {
        DataSetRegistry::closeAllDataSets();
        forReading.reset();
    }

    // A falling recording of 5000 samples at 1 MHz, with sub-graphs 1 and 2 over all of it.
    std::string write() {
        std::vector<std::uint16_t> samples(5000);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::uint16_t>(3500 - i / 2);
        }
        const std::string file = DataSetFixture::write(dir.path(), "s", samples, 100);
        SettingsValues::writeIniStr(file, "settings", "NrEventGraphs", "2");
        for (int n = 1; n <= 2; ++n) {
            DataSetFixture::addSection(file, "Event" + std::to_string(n),
                                       {{"EventTitle", "Part"},
                                        {"EventChannelNr", "1"},
                                        {"StartTimeInMilliSec", "-0.05"},
                                        {"EndTimeMilliSec", "4.8"}});
        }
        return file;
    }

    // Runs body on a thread of its own, and waits until it either waits for the set's lock or
    // has ended (a reader that does not wait). Answers false when neither happened in time.
    bool startAndWaitForTheLock(const std::string& set, std::thread& reader,
                                std::atomic<bool>& ended, const std::function<void()>& body) {
        reader = std::thread([&ended, body] {
            body();
            ended = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ended || someoneWaitsFor(FileLock::lockFileName(set))) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
    std::optional<ScopedServices> forReading;
};

void writeLocations(const std::string& path, int first, int last) {
    std::string bytes;
    for (std::int32_t n = first; n <= last; ++n) {
        char b[4];
        std::memcpy(b, &n, 4);
        bytes.append(b, 4);
    }
    // Replaced whole, as the program replaces it.
    writeBytes(path + ".new", bytes);
    std::rename((path + ".new").c_str(), path.c_str());
}

// Another process moves both sub-graphs down by 500 as one edit: an opening meanwhile waits
// for it, and never shows one sub-graph moved and the other not. (An opening as the commands
// open, which writes nothing and draws no series: either would wait for the editor anyway.)
TEST_F(SharedReading, AnOpeningWaitsForAnEditGoingOn) {
    forReading.emplace(openingForReading());
    const std::string set = write();
    Editor editor(
        set,
        [&] {
            SettingsValues::writeIniStr(set, "Event1", "MoveGraph", "T");
            SettingsValues::writeIniStr(set, "Event1", "MoveGraphY", "-500");
        },
        [&] {
            SettingsValues::writeIniStr(set, "Event2", "MoveGraph", "T");
            SettingsValues::writeIniStr(set, "Event2", "MoveGraphY", "-500");
        });
    ASSERT_TRUE(editor.started());
    ASSERT_TRUE(editor.firstStepDone());

    std::thread reader;
    std::atomic<bool> ended{false};
    bool opened = false;
    ASSERT_TRUE(startAndWaitForTheLock(set, reader, ended,
                                       [&] { opened = DataSetRegistry::openDataSet(set, true, false); }));
    editor.finish();
    reader.join();
    ASSERT_TRUE(opened);
    DataSet* ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    ASSERT_EQ(ds->graphCount(), 3);
    const std::vector<double>& channel = ds->graphTable(1);
    for (long g : {2L, 3L}) {
        SCOPED_TRACE(g);
        const std::vector<double>& moved = ds->graphTable(g);
        ASSERT_EQ(moved.size(), channel.size());
        for (std::size_t v : {1000u, 2000u, 3000u}) {
            EXPECT_DOUBLE_EQ(moved[v], std::max(0.0, channel[v] - 500));
        }
    }
}

// An open data set (as a window keeps it) asked about its removed points after another process
// replaced them: the answers are the new points', never a mix of the block read before and
// the blocks read after.
TEST_F(SharedReading, PointReadsSeeAnotherProcessesEditWhole) {
    const std::string set = write();
    SetFile names;
    names.setUp(set);
    const std::string removed = names.customFileName(CustomFileKind::RemovedPoints, 1);
    writeLocations(removed, 1, 3000); // two blocks: 1..2048, 2049..3000
    SettingsValues::writeIniStr(set, "Event1", "Removed", "3000");
    ASSERT_TRUE(DataSetRegistry::openDataSet(set, true));
    DataSet* ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    ASSERT_TRUE(ds->locationRemoved(2, 10)); // block 1 is read now

    Editor editor(
        set,
        [&] {
            writeLocations(removed, 3001, 4500);
            SettingsValues::writeIniStr(set, "Event1", "Removed", "1500");
        },
        [] {});
    ASSERT_TRUE(editor.started());
    ASSERT_TRUE(editor.firstStepDone());
    editor.finish();

    const struct {
        long location;
        bool removed;
    } cases[] = {{10, false}, {2500, false}, {3500, true}, {4400, true}, {4600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(ds->locationRemoved(2, c.location), c.removed);
    }
    std::vector<double> values(5);
    std::vector<std::uint8_t> gone(5);
    ds->getLocationValues(2, 8, 5, true, true, values.data(), gone.data());
    EXPECT_EQ(gone, std::vector<std::uint8_t>(5, 0));
}

// A read of the points while another process is in the middle of an edit waits for its end.
TEST_F(SharedReading, PointReadsWaitForAnEditGoingOn) {
    const std::string set = write();
    SetFile names;
    names.setUp(set);
    const std::string removed = names.customFileName(CustomFileKind::RemovedPoints, 1);
    writeLocations(removed, 1, 3000);
    ASSERT_TRUE(DataSetRegistry::openDataSet(set, true));
    DataSet* ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    ASSERT_TRUE(ds->locationRemoved(2, 10));

    // The edit replaces the removed points in two steps: first the ones up to 3000 go, then
    // 3001..4500 come.
    Editor editor(
        set, [&] { writeLocations(removed, 5000, 5000); },
        [&] { writeLocations(removed, 3001, 4500); });
    ASSERT_TRUE(editor.started());
    ASSERT_TRUE(editor.firstStepDone());
    std::thread reader;
    std::atomic<bool> ended{false};
    bool atTen = true, at3500 = false;
    ASSERT_TRUE(startAndWaitForTheLock(set, reader, ended, [&] {
        atTen = ds->locationRemoved(2, 10);
        at3500 = ds->locationRemoved(2, 3500);
    }));
    editor.finish();
    reader.join();
    EXPECT_FALSE(atTen);
    EXPECT_TRUE(at3500);
}

} // namespace
