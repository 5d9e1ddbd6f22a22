// Faults found by fault injection and review, at the data set: files that are not regular
// files, absurd counts, openings that must write nothing, and point edits that must be whole
// or leave the set as it was, even with another process editing the same set.
#include "core/analysis/TwoPointCalc.h"
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/FileLock.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = ScriptedUserInteraction::Kind;

namespace {

// The services in force with openings that write nothing, as the commands open.
Services openingForReading() {
    Services s = services();
    s.openingWritesNothing = true;
    return s;
}

class DatasetFaults : public ::testing::Test {
protected:
    void TearDown() override {
        DataSetRegistry::closeAllDataSets();
        forReading.reset();
    }
    // A falling recording of 3000 samples at 1 MHz, with sub-graphs 1 and 2 over all of it.
    std::string write(const std::string& name = "s") {
        std::vector<std::uint16_t> samples(3000);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Every third sample dips below the one before: points to despike.
            samples[i] = static_cast<std::uint16_t>(3500 - i / 2 + (i % 3 == 0 ? 40 : 0));
        }
        const std::string file = DataSetFixture::write(dir.path(), name, samples, 100);
        SettingsValues::writeIniStr(file, "settings", "NrEventGraphs", "2");
        for (int n = 1; n <= 2; ++n) {
            DataSetFixture::addSection(file, "Event" + std::to_string(n),
                                       {{"EventTitle", "Part"},
                                        {"EventChannelNr", "1"},
                                        {"StartTimeInMilliSec", "-0.05"},
                                        {"EndTimeMilliSec", "2.8"}});
        }
        return file;
    }
    DataSet* open(const std::string& file, bool silent = true) {
        if (!DataSetRegistry::openDataSet(file, silent)) {
            return nullptr;
        }
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> folder() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            files[e.path().filename().string()] =
                e.is_regular_file() ? readBytes(e.path().string()) : std::string("(special)");
        }
        return files;
    }

    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
    std::optional<ScopedServices> forReading;
};

// ---------------------------------------------------------------------------------------------
// Files that are not regular files are refused at once (each case would block or never end).

TEST_F(DatasetFaults, FilesThatAreNotRegularFilesAreRefusedAtOnce) {
    const struct {
        const char* name;
        const char* file; // replaced by a FIFO, or by a link to /dev/zero when it ends in "@"
        bool opens;
        const char* said;
    } cases[] = {
        {"set file a FIFO", "s.qn2", false, "is a pipe (FIFO), not a regular file"},
        {"set file a link to /dev/zero", "s.qn2@", false, "is a character device"},
        {"raw file a FIFO", "s.raw", true, "s.raw is a pipe (FIFO)"},
        {"moved-point file a FIFO", "s.ml01", true, "Sub-graph 1 is left out"},
        {"removed-point file a FIFO", "s.r02", true, "Sub-graph 2 is left out"},
        {"plot file a FIFO", "s.plot001", true, "titles and annotations are not loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataSetRegistry::closeAllDataSets();
        for (const auto& e : fs::directory_iterator(dir.path())) {
            fs::remove(e.path());
        }
        std::string file = c.file;
        const bool link = file.back() == '@';
        if (link) {
            file.pop_back();
        }
        const std::string set = write();
        if (file == "s.qn2") {
            fs::remove(set);
        }
        if (fs::exists(dir.file(file))) {
            fs::remove(dir.file(file));
        }
        if (link) {
            fs::create_symlink("/dev/zero", dir.file(file));
        } else {
            ASSERT_EQ(::mkfifo(dir.file(file).c_str(), 0644), 0);
        }
        ui.clear();
        const bool opened = DataSetRegistry::openDataSet(set, false);
        EXPECT_EQ(opened, c.opens);
        bool said = false;
        for (const auto& m : ui.messages()) {
            said = said || m.find(c.said) != std::string::npos;
        }
        EXPECT_TRUE(said) << ::testing::PrintToString(ui.messages());
    }
}

// ---------------------------------------------------------------------------------------------
// An absurd NrEventGraphs: only sections that exist become sub-graphs, said once.

TEST_F(DatasetFaults, AnAbsurdSubGraphCountStopsAtTheLastSection) {
    const std::string set = write();
    SettingsValues::writeIniStr(set, "settings", "NrEventGraphs", "1000000000");
    DataSet* ds = open(set);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->graphCount(), 3);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "\"NrEventGraphs\" is 1000000000 in " + set +
                                    ", but sub-graph sections go only up to Event2.\r\n"
                                    "The sub-graphs after it are left out.");
    EXPECT_EQ(ui.texts(Kind::BottomMessage).front(), "Graph 1 of 3");
}

// ---------------------------------------------------------------------------------------------
// An opening for reading writes nothing; the windows keep their probe.

TEST_F(DatasetFaults, AnOpeningForReadingWritesNothing) {
    const std::string set = write();
    const auto before = folder();
    struct stat st0 {};
    ::stat(set.c_str(), &st0);
    forReading.emplace(openingForReading());
    DataSet* ds = open(set, false);
    ASSERT_NE(ds, nullptr);
    DataSetRegistry::closeAllDataSets();
    struct stat st1 {};
    ::stat(set.c_str(), &st1);
    // The opening reads under the set's lock, whose file may appear, empty.
    auto after = folder();
    if (const auto lock = after.find(".s.qn2.lock"); lock != after.end()) {
        EXPECT_EQ(lock->second, "");
        after.erase(lock);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(st1.st_mtim.tv_sec, st0.st_mtim.tv_sec);
    EXPECT_EQ(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec);
    EXPECT_EQ(st1.st_ino, st0.st_ino);

    forReading.reset();
    ASSERT_NE(open(set, false), nullptr);
    EXPECT_EQ(SettingsValues::getIniStr(set, "Channel1", "Write", ""), "b");
}

// ---------------------------------------------------------------------------------------------
// Point edits

// Counts the renames onto one name in a folder (the set file's replacements).
class RenameCounter {
public:
    RenameCounter(const std::string& folder, const std::string& name) : name_(name) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~RenameCounter() { ::close(fd_); }
    int count() {
        alignas(inotify_event) char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) {
                return count_;
            }
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                count_ += e->len > 0 && name_ == e->name ? 1 : 0;
                p += sizeof(inotify_event) + e->len;
            }
        }
    }

private:
    int fd_ = -1;
    std::string name_;
    int count_ = 0;
};

TEST_F(DatasetFaults, DespikeWritesTheCounterOnceAtTheEnd) {
    const std::string set = write();
    DataSet* ds = open(set);
    ASSERT_NE(ds, nullptr);
    const double from = ds->timeOfLocation(10), to = ds->timeOfLocation(2900);
    const long n = TwoPointCalc::removeSpikes(*ds, 2, from, to, 0, 1);
    ASSERT_GT(n, 500);
    RenameCounter renames(dir.path(), "s.qn2");
    EXPECT_EQ(TwoPointCalc::removeSpikes(*ds, 2, from, to, n, 2), n);
    EXPECT_EQ(renames.count(), 1);
    EXPECT_EQ(SettingsValues::getIniStr(set, "Event1", "Moved", ""), std::to_string(n));
    EXPECT_EQ(ds->movedPtCount(2), n);
    EXPECT_EQ(TwoPointCalc::removeSpikes(*ds, 2, from, to, 0, 1), 0);
}

TEST_F(DatasetFaults, AnEditWaitsForAnotherProcessEditingTheSameSet) {
    const std::string set = write();
    DataSet* ds = open(set);
    ASSERT_NE(ds, nullptr);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another editor: it reads the set file under the lock, takes its time, and writes the
        // file back with its own change. An edit that does not wait would be lost.
        const int lock =
            ::open(FileLock::lockFileName(set).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ::flock(lock, LOCK_EX);
        std::string text = readBytes(set);
        (void)!::write(ready[1], "x", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        text += "[Other]\r\nEdited=T\r\n";
        writeBytes(set + ".other", text);
        std::rename((set + ".other").c_str(), set.c_str());
        ::_exit(0);
    }
    char x = 0;
    ASSERT_EQ(::read(ready[0], &x, 1), 1);
    ds->storeMovedPtAtLocation(2, 500, 1.5);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(SettingsValues::getIniStr(set, "Other", "Edited", ""), "T");
    EXPECT_EQ(SettingsValues::getIniStr(set, "Event1", "Moved", ""), "1");
    ::close(ready[0]);
    ::close(ready[1]);
}

// Lowers the largest file this process may write, as a full disk would stop it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    void (*old_)(int) = nullptr;
};

TEST_F(DatasetFaults, AnEditThatCannotBeWrittenFailsAndLeavesTheSetAsItWas) {
    const struct {
        const char* name;
        bool readOnly;   // the set file without write permission
        rlim_t fileSize; // 0: no limit
    } faults[] = {{"read-only set file", true, 0}, {"full disk", false, 4096}};
    const struct {
        const char* name;
        int edit; // 0 despike, 1 remove, 2 move
    } edits[] = {{"despike", 0}, {"remove", 1}, {"move", 2}};
    for (const auto& f : faults) {
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(f.name) + ", " + e.name);
            DataSetRegistry::closeAllDataSets();
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                fs::remove(entry.path());
            }
            const std::string set = write();
            // Removed points already filling most of the room the full disk leaves.
            std::string removed;
            for (std::int32_t loc = 1; loc <= 1015; ++loc) {
                removed.append(reinterpret_cast<const char*>(&loc), 4);
            }
            writeBytes(dir.file("s.r01"), removed);
            SettingsValues::writeIniStr(set, "Event1", "Removed", "1015");
            DataSet* ds = open(set);
            ASSERT_NE(ds, nullptr);
            // One point of each kind already there: the failed edit must keep them.
            ds->storeMovedPtAtLocation(2, 2000, 3.0);
            ds->storeRemovedPt(ds->timeOfLocation(2100), 2, 1);
            if (f.readOnly) {
                ::chmod(set.c_str(), 0444);
            }
            const auto before = folder();
            const double from = ds->timeOfLocation(10), to = ds->timeOfLocation(2900);
            const long n = TwoPointCalc::removeSpikes(*ds, 2, from, to, 0, 1);
            {
                std::unique_ptr<FileSizeLimit> limit;
                if (f.fileSize > 0) {
                    limit = std::make_unique<FileSizeLimit>(f.fileSize);
                }
                const auto attempt = [&] {
                    if (e.edit == 0) {
                        TwoPointCalc::removeSpikes(*ds, 2, from, to, n, 2);
                    } else if (e.edit == 1) {
                        for (long loc = 3000; loc > 100; loc -= 1) {
                            ds->storeRemovedPt(ds->timeOfLocation(loc), 2, 1);
                        }
                    } else {
                        for (long loc = 1; loc < 2999; ++loc) {
                            ds->storeMovedPtAtLocation(2, loc, 1.0);
                        }
                    }
                };
                EXPECT_THROW(attempt(), NumberedError);
            }
            // Single edits that went through before the fault stay; despike is one edit.
            if (e.edit == 0 || f.readOnly) {
                EXPECT_EQ(folder(), before);
            }
            const auto after = folder();
            for (const char* name : {"s.ml01", "s.mv01", "s.r01"}) {
                if (after.count(name)) {
                    EXPECT_FALSE(after.at(name).empty()) << name << " left empty";
                }
            }
            EXPECT_EQ(SettingsValues::getIniStr(set, "Event1", "Moved", ""),
                      std::to_string(ds->movedPtCount(2)));
            EXPECT_EQ(SettingsValues::getIniStr(set, "Event1", "Removed", ""),
                      std::to_string(ds->removedPtCount(2)));
            ::chmod(set.c_str(), 0644);
        }
    }
}

TEST_F(DatasetFaults, PointFilesAreTheTruthWhereACounterLags) {
    const std::string set = write();
    DataSet* ds = open(set);
    ASSERT_NE(ds, nullptr);
    ds->storeMovedPtAtLocation(2, 700, 2.5);
    ds->storeRemovedPt(ds->timeOfLocation(800), 2, 1);
    // As a kill between the point file and the counter would leave them.
    SettingsValues::writeIniStr(set, "Event1", "Moved", "0");
    SettingsValues::writeIniStr(set, "Event1", "Removed", "0");
    DataSetRegistry::closeAllDataSets();
    forReading.emplace(openingForReading());
    ds = open(set);
    ASSERT_NE(ds, nullptr);
    EXPECT_TRUE(ds->graphHasMovedPts(2));
    EXPECT_TRUE(ds->graphHasRemovedPts(2));
    EXPECT_EQ(ds->movedPtCount(2), 1);
    EXPECT_EQ(ds->removedPtCount(2), 1);
    double v = 0;
    ASSERT_TRUE(ds->locationValue(2, 700, v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(ds->locationValue(2, 800, v));
    EXPECT_EQ(SettingsValues::getIniStr(set, "Event1", "Moved", ""), "0") << "a read wrote";
    // The next write to the graph mends both counters.
    ds->storeMovedPtAtLocation(2, 900, 1.0);
    EXPECT_EQ(SettingsValues::getIniStr(set, "Event1", "Moved", ""), "2");
    EXPECT_EQ(SettingsValues::getIniStr(set, "Event1", "Removed", ""), "1");
}

} // namespace
