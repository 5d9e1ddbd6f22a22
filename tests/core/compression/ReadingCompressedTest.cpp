// Compressed data sets read without writing: expansion in memory, pipes in a data file's
// place, and what a failed expansion says.
#include "core/base/FileSystem.h"
#include "core/base/IniFile.h"
#include "core/base/SettingsValues.h"
#include "core/codec/CmpFile.h"
#include "core/compression/ExpandedInMemory.h"
#include "core/compression/ExpansionLibrary.h"
#include "tests/core/codec/CmpSamples.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every test gets its own TempDir and the same model samples, and SetUp makes the library loadable
// before any expansion runs.
class ReadingCompressed : public ::testing::Test {
protected:
    void SetUp() override {
        // The library is loaded by name; this test program does not sit beside it.
        ::setenv("QN2_EXPAND_LIBRARY", QN2_EXPAND_LIBRARY, 1);
    }

    // <folder>/<name>.qn2 saying "RawFileCompressed", beside <name>.cmp of samples.
    std::string compressedSet(const std::string& folder, const std::string& name) {
        writeFile(folder + "/" + name + ".raw", samples);
        EXPECT_EQ(CmpFile::compressFile(folder + "/" + name + ".raw", folder + "/" + name + ".cmp"),
                  CmpError::None);
        // Removed so the samples exist only in compressed form; any raw file seen later came from
        // an expansion.
        std::filesystem::remove(folder + "/" + name + ".raw");
        const std::string set = folder + "/" + name + ".qn2";
        IniFile::writeValue(set, "settings", "RawFileCompressed", "T");
        return set;
    }

    const Bytes samples = modelRawFile(0.7);
    TempDir dir;
};

TEST_F(ReadingCompressed, ExpansionInMemoryWritesNothing) {
    const std::string set = compressedSet(dir.path(), "s");
    // Snapshot of the folder, compared at the end to show that the in-memory expansion left no
    // file behind.
    const auto before = filesIn(dir.path());
    std::vector<std::uint8_t> raw;
    ASSERT_EQ(CmpFile::expandToMemory(dir.file("s.cmp"), raw), CmpError::None);
    EXPECT_EQ(raw, samples);
    {
        // The block bounds held's lifetime. While it lives, fileSystem() serves s.raw from memory;
        // once it is destroyed, the path reads as nothing and takes locks again.
        ExpandedInMemory held;
        std::string cause;
        ASSERT_EQ(held.expandSet(set, cause), ExpansionLibrary::SetExpansion::Expanded) << cause;
        std::string served;
        // s.raw was never written to disk, yet reading it through fileSystem() gives the expanded
        // samples.
        ASSERT_TRUE(fileSystem().readFile(dir.file("s.raw"), served).done());
        EXPECT_EQ(Bytes(served.begin(), served.end()), samples);
        // Served from memory: files there take no locks.
        EXPECT_FALSE(fileSystem().takesLocks(dir.file("s.raw")));
        EXPECT_TRUE(fileSystem().takesLocks(dir.file("s.qn2")));
    }
    EXPECT_TRUE(fileSystem().takesLocks(dir.file("s.raw")));
    std::string after;
    EXPECT_FALSE(fileSystem().readFile(dir.file("s.raw"), after).done());
    EXPECT_EQ(filesIn(dir.path()), before);
    // Unlike expandSetIfCompressed, expansion in memory marks nothing in the set file.
    EXPECT_EQ(SettingsValues::getIniStr(set, "settings", "CmpToRawDone", "absent"), "absent");

    // A set already expanded is read from its raw data file.
    IniFile::writeValue(set, "settings", "CmpToRawDone", "T");
    ExpandedInMemory held;
    std::string cause;
    EXPECT_EQ(held.expandSet(set, cause), ExpansionLibrary::SetExpansion::NotNeeded);
    // NotNeeded leaves nothing held, so reads go to the raw file on disk.
    EXPECT_FALSE(held.held());
}

// A pipe in a data file's place would hang every reader until something writes into it: each
// way of reading refuses it at once. (Run in a child that an alarm ends if it hangs.)
TEST_F(ReadingCompressed, APipeIsRefusedAtOnce) {
    // Named pipes take the places of the compressed file and of the raw file to be compressed.
    // Nothing ever writes into them, so any blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(dir.file("p.cmp").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(dir.file("p.raw").c_str(), 0644), 0);
    // Flushes stdio buffers before fork so that text buffered in the parent is not written a
    // second time by the child.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child runs every check under a 30-second alarm. A call that blocks on a pipe ends the
    // child by SIGALRM, which the parent sees as a death by signal rather than an exit.
    if (child == 0) {
        ::alarm(30);
        std::vector<std::uint8_t> bytes;
        IniFile::writeValue(dir.file("p.qn2"), "settings", "RawFileCompressed", "T");
        ExpandedInMemory held;
        std::string cause;
        // Each check that does not refuse its pipe sets its own bit (1, 2, 4, 8 or 16), and the
        // child exits with the sum. Exiting through _exit skips atexit handlers and stdio
        // flushing, leaving alone the test state copied by fork.
        int wrong = 0;
        wrong |= CmpFile::expandToMemory(dir.file("p.cmp"), bytes) != CmpError::NotAFile ? 1 : 0;
        wrong |=
            CmpFile::expandFile(dir.file("p.cmp"), dir.file("q.raw")) != CmpError::NotAFile ? 2 : 0;
        wrong |= CmpFile::compressFile(dir.file("p.raw"), dir.file("q.cmp")) != CmpError::NotAFile
                     ? 4
                     : 0;
        // Bit 8 is set either for a result other than Failed or for a cause that does not mention
        // the pipe.
        wrong |=
            held.expandSet(dir.file("p.qn2"), cause) != ExpansionLibrary::SetExpansion::Failed ||
                    cause.find("pipe") == std::string::npos
                ? 8
                : 0;
        wrong |= ExpansionLibrary::expandCompressedFile(dir.file("p.cmp")) != CmpError::NotAFile
                     ? 16
                     : 0;
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "hung on the pipe, ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit set for each reading that did not refuse the pipe";
    // Refused calls must not create their output files either.
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.raw")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.cmp")));
}

// Lowers the largest file this process may write, as a full disk would stop it.
class FileSizeLimit {
public:
    // Saves the current limit and handler, then ignores SIGXFSZ so that a write past the limit
    // fails with an error instead of ending the process. Only the soft limit is lowered.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The limit is restored before the handler, so SIGXFSZ is still ignored for as long as the
    // lowered limit can apply.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }
    // Not copyable: a copy would restore the saved limit and handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // Also supplies the unchanged hard limit when the soft limit is lowered.
    rlimit saved_{};
    void (*old_)(int) = nullptr;
};

// The opening's expansion fails with what was wrong, for the line below the system's text.
TEST_F(ReadingCompressed, AFailedExpansionSaysWhy) {
    const std::string set = compressedSet(dir.path(), "good");
    const Bytes good = readFile(dir.file("good.cmp"));
    // The good file with one bit flipped at byte 13; the case that uses it expects the checksum
    // message.
    Bytes badSum = good;
    badSum[13] ^= 0x40;
    const struct {
        const char* name;
        std::function<void(const std::string& cmp)> damage;
        const char* cause;
    } cases[] = {
        {"truncated",
         [&](const std::string& cmp) {
             // Keeps only the first half of the bytes.
             writeFile(cmp, Bytes(good.begin(), good.begin() + long(good.size() / 2)));
         },
         "truncated"},
        {"checksum", [&](const std::string& cmp) { writeFile(cmp, badSum); },
         "checksum of the expanded data does not match"},
        {"not compressed", [&](const std::string& cmp) { writeFile(cmp, randomBytes(4000, 9)); },
         "not a compressed data file"},
        {"missing", [](const std::string& cmp) { std::filesystem::remove(cmp); }, "does not exist"},
        {"a pipe", [](const std::string& cmp) { ::mkfifo(cmp.c_str(), 0644); },
         "is a pipe (FIFO), not a regular file"},
        {"a folder", [](const std::string& cmp) { std::filesystem::create_directory(cmp); },
         "is a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, with a space in its name, holding a fresh set, so one
        // case's damage cannot reach another.
        const std::string folder = dir.file(std::string("case ") + c.name);
        std::filesystem::create_directory(folder);
        const std::string bad = compressedSet(folder, "b");
        // The good compressed file is removed first, so each kind of damage starts from an empty
        // path: mkfifo and create_directory need nothing there, and the missing case needs nothing
        // more.
        std::filesystem::remove(folder + "/b.cmp");
        c.damage(folder + "/b.cmp");
        std::string cause;
        // Expansion to disk and expansion in memory must both fail with the same cause, and
        // neither may leave a raw file.
        EXPECT_EQ(ExpansionLibrary::expandSetIfCompressed(bad, &cause),
                  ExpansionLibrary::SetExpansion::Failed);
        EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
        EXPECT_FALSE(std::filesystem::exists(folder + "/b.raw"));
        ExpandedInMemory held;
        cause.clear();
        EXPECT_EQ(held.expandSet(bad, cause), ExpansionLibrary::SetExpansion::Failed);
        EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    }

    // A path longer than the expansion library takes.
    const std::string deep = dir.file(std::string(240, 'd'));
    std::filesystem::create_directory(deep);
    std::string cause;
    EXPECT_EQ(ExpansionLibrary::expandSetIfCompressed(compressedSet(deep, "long"), &cause),
              ExpansionLibrary::SetExpansion::Failed);
    EXPECT_NE(cause.find("too long"), std::string::npos) << cause;

    // No room for the raw data file.
    {
        // 64 KiB is less than the raw data file needs. The block lifts the limit again before the
        // checks below run.
        const FileSizeLimit full(64 * 1024);
        cause.clear();
        EXPECT_EQ(ExpansionLibrary::expandSetIfCompressed(set, &cause),
                  ExpansionLibrary::SetExpansion::Failed);
    }
    EXPECT_NE(cause.find("the disk is full"), std::string::npos) << cause;
    // A failed write leaves no partial raw data file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("good.raw")));

    // A read-only medium.
    const int rc = runWithReadOnlyFolder(dir.path(), [&] {
        std::string why;
        const bool failed = ExpansionLibrary::expandSetIfCompressed(set, &why) ==
                            ExpansionLibrary::SetExpansion::Failed;
        return failed && why.find("read-only") != std::string::npos ? 0 : 1;
    });
    if (rc < 0) {
        GTEST_SKIP() << "no read-only mount can be made here";
    }
    EXPECT_EQ(rc, 0) << "a read-only folder is named as the cause";
}

} // namespace
