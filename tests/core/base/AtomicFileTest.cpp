/*
 * Tests writing a file through a hidden temporary beside it that replaces the target only on
 * commit. This is done in one call with writeFileAtomically, and step by step with AtomicFile's
 * open, write and commit, where abandon or destruction without commit removes the temporary.
 * Results are 0 or an errno value, and on failure the target keeps its old bytes. namesIn proves
 * that no temporary is left behind.
 */
#include "core/base/AtomicFile.h"

#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The names go in a set, so the comparison ignores the order in which the directory is listed.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class Umask {
public:
    // umask returns the mask it replaces, which the destructor puts back so later tests see the
    // old mask.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(AtomicFile, WritesTheWholeFileAndLeavesNothingElse) {
    const struct {
        const char* name;
        const char* before; // nullptr: no file yet
        std::string bytes;
    } cases[] = {
        {"new file", nullptr, "[s]\r\nk=1\r\n"},
        {"replaces a longer file", "a much longer old content", "short"},
        {"replaces by an empty file", "old", ""},
        {"large file", nullptr, std::string(3 * 1024 * 1024 + 17, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("set.qn2");
        if (c.before) {
            writeBytes(target, c.before);
        }
        // A replacement must leave no tail of a longer old file, an empty write must empty the
        // target, and a write of over 3 MiB must arrive whole.
        EXPECT_EQ(writeFileAtomically(target, c.bytes), 0);
        EXPECT_EQ(readBytes(target), c.bytes);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"set.qn2"});
    }
}

TEST(AtomicFile, ANameWithoutFolderIsWrittenInTheWorkingFolder) {
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const int result = writeFileAtomically("plain.txt", std::string("here"));
    // The working folder is restored before the checks and before dir is destroyed, so the process
    // is not left inside a deleted folder.
    fs::current_path(before);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readBytes(dir.file("plain.txt")), "here");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"plain.txt"});
}

TEST(AtomicFile, TheModeIsANewFilesUnlessChosen) {
    // With umask 027, a new file gets 0640. A replaced file's 0600 is not carried over unless it
    // is passed as the mode, and a chosen mode is applied in full despite the umask.
    const Umask mask(027);
    const struct {
        const char* name;
        mode_t existing; // 0: no file yet
        std::optional<mode_t> chosen;
        mode_t expected;
    } cases[] = {
        {"new file, umask applies", 0, std::nullopt, 0640},
        {"replaced file, not chosen: a new file's mode", 0600, std::nullopt, 0640},
        {"replaced file keeps its mode when the caller passes it", 0604, 0604, 0604},
        {"chosen mode wins over the umask", 0, 0644, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("f");
        if (c.existing != 0) {
            // The mode is set after this write, so the umask cannot trim it.
            writeBytes(target, "old");
            ::chmod(target.c_str(), c.existing);
        }
        AtomicFileOptions options;
        options.mode = c.chosen;
        EXPECT_EQ(writeFileAtomically(target, std::string("new"), options), 0);
        EXPECT_EQ(modeOf(target), c.expected);
    }
}

TEST(AtomicFile, AFailureLeavesTheTargetAsItWasAndNoTemporary) {
    TempDir dir;
    const std::string target = dir.file("keep.txt");
    writeBytes(target, "old content");
    fs::create_directories(dir.file("folder"));
    const struct {
        const char* name;
        std::string path;
        int error;
    } cases[] = {
        {"missing folder", dir.file("missing/x.txt"), ENOENT},
        {"name of a folder", dir.file("folder"), EISDIR},
        {"trailing slash", dir.file("folder/"), EISDIR},
        {"name too long for a temporary", dir.file(std::string(250, 'n')), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is the errno of the failure. The 250-character name alone is short enough,
        // but it passes the 255-byte name limit once the temporary's dot, unique part and suffix
        // are added, giving ENAMETOOLONG.
        EXPECT_EQ(writeFileAtomically(c.path, std::string("new")), c.error);
        EXPECT_EQ(readBytes(target), "old content");
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"folder", "keep.txt"}));
        // A failed write aimed at the folder's own name must not leave a temporary inside it
        // either.
        EXPECT_TRUE(fs::is_empty(dir.file("folder")));
    }
}

TEST(AtomicFile, AReadOnlyFolderRefusesTheWriteAndKeepsTheTarget) {
    TempDir dir;
    const std::string target = dir.file("keep.txt");
    writeBytes(target, "old content");
    const int result = runWithReadOnlyFolder(
        dir.path(), [&] { return writeFileAtomically(target, std::string("new")); });
    // A negative result means no read-only mount could be made, which is not a failure of the code
    // under test.
    if (result < 0) {
        GTEST_SKIP() << "no read-only mount possible here";
    }
    EXPECT_EQ(result, EROFS);
    EXPECT_EQ(readBytes(target), "old content");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"keep.txt"});
}

TEST(AtomicFile, AWriteThatFailsHalfwayRemovesItsTemporary) {
    TempDir dir;
    const std::string target = dir.file("keep.txt");
    writeBytes(target, "old content");
    // A file size limit makes the write fail after its first bytes, as a full disk would.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The 4096-byte limit lets the temporary take its first bytes, then stops it far short of the
    // 100000 written.
    small.rlim_cur = 4096;
    // SIGXFSZ would end the process at the limit; while it is ignored, the write fails with EFBIG
    // instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = writeFileAtomically(target, std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, EFBIG);
    EXPECT_EQ(readBytes(target), "old content");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"keep.txt"});
}

TEST(AtomicFile, StreamingWritesAppearOnlyAtCommit) {
    TempDir dir;
    const std::string target = dir.file("out.txt");
    writeBytes(target, "old");
    {
        AtomicFile file(target);
        ASSERT_EQ(file.open(), 0);
        EXPECT_EQ(fs::path(file.temporaryPath()).parent_path(), fs::path(dir.path()));
        EXPECT_EQ(file.write(std::string("first ")), 0);
        EXPECT_EQ(file.write(std::string("second")), 0);
        // Both writes sit in the temporary in the target's folder; the target still reads old
        // until commit.
        EXPECT_EQ(readBytes(target), "old");
        EXPECT_EQ(file.commit(), 0);
    }
    EXPECT_EQ(readBytes(target), "first second");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.txt"});

    const struct {
        const char* name;
        bool abandonOnly; // else: destroyed without commit
    } cases[] = {{"abandoned", true}, {"destroyed uncommitted", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            AtomicFile file(target);
            ASSERT_EQ(file.open(), 0);
            EXPECT_EQ(file.write(std::string("never")), 0);
            EXPECT_TRUE(fs::exists(file.temporaryPath()));
            // abandon removes the temporary at once, while the other case leaves that to the
            // destructor. Either way, the target keeps the last committed bytes.
            if (c.abandonOnly) {
                file.abandon();
                EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.txt"});
            }
        }
        EXPECT_EQ(readBytes(target), "first second");
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.txt"});
    }
}

TEST(AtomicFile, AWriterThatFillsTheTemporaryByNameIsCommittedToo) {
    TempDir dir;
    const std::string target = dir.file("book.xlsx");
    AtomicFile file(target);
    ASSERT_EQ(file.open(), 0);
    // Closes the descriptor but keeps the temporary, so another writer can fill it by path; commit
    // still puts that content in place of the target.
    file.releaseForWriter();
    EXPECT_FALSE(file.isOpen());
    writeBytes(file.temporaryPath(), "written by name");
    EXPECT_EQ(file.commit(), 0);
    EXPECT_EQ(readBytes(target), "written by name");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"book.xlsx"});
}

TEST(AtomicFile, TemporariesAreHiddenBesideTheTargetAndNamedAsAsked) {
    TempDir dir;
    AtomicFileOptions options;
    options.temporarySuffix = ".part";
    int n = 0;
    // Each name comes twice: u0, u0, u1, u1. first takes u0, and second is offered u0, finds it
    // taken and asks again for u1. Names are a dot, the target name, a dot, the unique part and
    // the suffix.
    options.uniquePart = [&n] { return "u" + std::to_string(n++ / 2); }; // each name twice
    AtomicFile first(dir.file("a.raw"), options), second(dir.file("a.raw"), options);
    ASSERT_EQ(first.open(), 0);
    ASSERT_EQ(second.open(), 0); // "u0" is taken: asked again
    EXPECT_EQ(first.temporaryPath(), dir.file(".a.raw.u0.part"));
    EXPECT_EQ(second.temporaryPath(), dir.file(".a.raw.u1.part"));
}

TEST(AtomicFile, ConcurrentWritersOfOneTargetUseTheirOwnTemporaries) {
    TempDir dir;
    const std::string target = dir.file("shared.txt");
    // All open at once: every temporary exists beside the others.
    std::vector<std::unique_ptr<AtomicFile>> files;
    std::set<std::string> temporaries;
    // Fifty writers open at once must each get a distinct temporary, and committing them in turn
    // must leave only the target.
    for (int i = 0; i < 50; ++i) {
        files.push_back(std::make_unique<AtomicFile>(target));
        ASSERT_EQ(files.back()->open(), 0);
        temporaries.insert(files.back()->temporaryPath());
    }
    EXPECT_EQ(temporaries.size(), files.size());
    for (auto& f : files) {
        EXPECT_EQ(f->commit(), 0);
    }
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"shared.txt"});

    // Threads writing whole files: each result is one writer's whole content.
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        // Each of eight threads writes 40 times a file of 1000+t copies of the letter 'a'+t, so
        // the length and letter identify the writer.
        threads.emplace_back([&, t] {
            const std::string bytes(1000 + t, static_cast<char>('a' + t));
            for (int i = 0; i < 40; ++i) {
                failures[static_cast<std::size_t>(t)] += writeFileAtomically(target, bytes) != 0;
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures, std::vector<int>(8, 0));
    const std::string now = readBytes(target);
    ASSERT_FALSE(now.empty());
    // For example, content starting with c came from thread 2 and must be 1002 bytes of c alone;
    // any mix of writers fails one of these two checks.
    EXPECT_EQ(now.size(), 1000u + static_cast<unsigned>(now[0] - 'a'));
    EXPECT_EQ(now.find_first_not_of(now[0]), std::string::npos);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"shared.txt"});
}

} // namespace
