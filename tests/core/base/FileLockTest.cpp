#include "core/base/FileLock.h"

#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// Whether another holder could take the lock now: a second open file, which flock treats as a
// stranger even inside this process.
bool othersCan(const std::string& lockFile, int operation) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "no lock file " << lockFile;
        return false;
    }
    const bool got = ::flock(fd, operation | LOCK_NB) == 0;
    ::close(fd);
    return got;
}

TEST(FileLock, ReadersShareWritersExclude) {
    TempDir dir;
    const std::string set = dir.file("s.qn2");
    writeBytes(set, "[settings]\r\n");
    const std::string lockFile = FileLock::lockFileName(set);
    {
        const FileLock reader(set, FileLock::Mode::Shared);
        ASSERT_TRUE(reader.held());
        EXPECT_TRUE(othersCan(lockFile, LOCK_SH)) << "a second reader";
        EXPECT_FALSE(othersCan(lockFile, LOCK_EX)) << "a writer while a reader reads";
        {
            // An edit made by the reader itself turns its lock exclusive ...
            const FileLock writer(set);
            EXPECT_FALSE(othersCan(lockFile, LOCK_SH)) << "a reader while this process writes";
            const FileLock nestedReader(set, FileLock::Mode::Shared);
            EXPECT_FALSE(othersCan(lockFile, LOCK_SH)) << "a read inside the edit";
        }
        // ... and shared again when the edit ends.
        EXPECT_TRUE(othersCan(lockFile, LOCK_SH));
        EXPECT_FALSE(othersCan(lockFile, LOCK_EX));
    }
    EXPECT_TRUE(othersCan(lockFile, LOCK_EX)) << "released";
}

TEST(FileLock, ReadsOnAReadOnlyMedium) {
    TempDir dir;
    const std::string set = dir.file("s.qn2");
    writeBytes(set, "[settings]\r\n");
    const int rc = runWithReadOnlyFolder(dir.path(), [&] {
        // No lock file can be made there: the set file itself is locked.
        const FileLock reader(set, FileLock::Mode::Shared);
        return reader.held() && !othersCan(set, LOCK_EX) ? 0 : 1;
    });
    if (rc < 0) {
        GTEST_SKIP() << "no read-only mount can be made here";
    }
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(std::ifstream(FileLock::lockFileName(set)).good());
}

} // namespace
