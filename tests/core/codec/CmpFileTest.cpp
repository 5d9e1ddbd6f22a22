#include "core/codec/CmpFile.h"
#include "tests/core/codec/CmpSamples.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace {

// Names with blanks and several periods in folder and file work as any other.
TEST(CmpFile, CompressAndExpandOnDisk) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("my data.v2"));
    const std::string raw = dir.file("my data.v2/shot 1.raw");
    const std::string cmp = dir.file("my data.v2/shot 1.cmp");
    const std::string back = dir.file("my data.v2/shot 1 again.raw");
    const Bytes samples = modelRawFile(1.5);
    writeFile(raw, samples);
    ASSERT_EQ(CmpFile::compressFile(raw, cmp), CmpError::None);
    EXPECT_LT(readFile(cmp).size(), samples.size() / 4);
    ASSERT_EQ(CmpFile::expandFile(cmp, back), CmpError::None);
    EXPECT_EQ(readFile(back), samples);
    EXPECT_EQ(readFile(raw), samples);
    // Nothing but the three files: no temporary file is left behind.
    EXPECT_EQ(filesIn(dir.file("my data.v2")),
              (std::vector<std::string>{"shot 1 again.raw", "shot 1.cmp", "shot 1.raw"}));
}

// A failed expansion leaves the source as it was, an existing target as it was, and no other
// file in the folder.
TEST(CmpFile, FailedExpansionChangesNothing) {
    TempDir dir;
    const Bytes samples = modelRawFile(0.7);
    writeFile(dir.file("good.raw"), samples);
    ASSERT_EQ(CmpFile::compressFile(dir.file("good.raw"), dir.file("good.cmp")), CmpError::None);
    const Bytes good = readFile(dir.file("good.cmp"));
    Bytes badSum = good;
    badSum[13] ^= 0x40;
    const struct {
        const char* name;
        Bytes file;
        CmpError expected;
    } cases[] = {
        {"truncated", Bytes(good.begin(), good.begin() + long(good.size() - 100)),
         CmpError::Truncated},
        {"random bytes", randomBytes(good.size(), 3), CmpError::NotCompressed},
        {"checksum fails", badSum, CmpError::ChecksumMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("bad.cmp"), c.file);
        writeFile(dir.file("bad.raw"), Bytes{'o', 'l', 'd'});
        EXPECT_EQ(CmpFile::expandFile(dir.file("bad.cmp"), dir.file("bad.raw")), c.expected);
        EXPECT_EQ(readFile(dir.file("bad.cmp")), c.file);
        EXPECT_EQ(readFile(dir.file("bad.raw")), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(filesIn(dir.path()),
                  (std::vector<std::string>{"bad.cmp", "bad.raw", "good.cmp", "good.raw"}));
    }
    EXPECT_EQ(CmpFile::expandFile(dir.file("missing.cmp"), dir.file("m.raw")),
              CmpError::CannotRead);
    EXPECT_EQ(CmpFile::expandFile(dir.path(), dir.file("m.raw")), CmpError::NotAFile);
    EXPECT_EQ(CmpFile::expandFile(dir.file("good.cmp"), dir.file("no folder/m.raw")),
              CmpError::CannotWrite);
}

// A file system that fills up while the target is written: the target never appears, the
// partial temporary file is removed. (The file-size limit stands in for a full disk; it holds
// for the superuser too.)
TEST(CmpFile, FullDiskLeavesNoPartialFile) {
    TempDir dir;
    writeFile(dir.file("t.raw"), modelRawFile(0.7));
    ASSERT_EQ(CmpFile::compressFile(dir.file("t.raw"), dir.file("t.cmp")), CmpError::None);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const CmpError expanded = CmpFile::expandFile(dir.file("t.cmp"), dir.file("u.raw"));
    const CmpError compressed = CmpFile::compressFile(dir.file("t.raw"), dir.file("u.cmp"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(expanded, CmpError::DiskFull);
    EXPECT_EQ(compressed, CmpError::DiskFull);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"t.cmp", "t.raw"}));
}

// A folder without write permission (not enforced for the superuser, so only checked for others).
TEST(CmpFile, ReadOnlyFolderIsRefused) {
    TempDir dir;
    writeFile(dir.file("t.raw"), modelRawFile(0.7));
    ASSERT_EQ(CmpFile::compressFile(dir.file("t.raw"), dir.file("t.cmp")), CmpError::None);
    std::filesystem::create_directory(dir.file("ro"));
    ::chmod(dir.file("ro").c_str(), 0555);
    if (::access(dir.file("ro").c_str(), W_OK) == 0) {
        ::chmod(dir.file("ro").c_str(), 0755);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    EXPECT_EQ(CmpFile::expandFile(dir.file("t.cmp"), dir.file("ro/t.raw")), CmpError::ReadOnly);
    ::chmod(dir.file("ro").c_str(), 0755);
    EXPECT_TRUE(filesIn(dir.file("ro")).empty());
}

} // namespace
