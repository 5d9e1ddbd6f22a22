#include "core/base/FileLock.h"

#include "core/base/FileSystem.h"
#include "core/base/Paths.h"
#include "core/base/Posix.h"

#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct Held {
    int fd = -1;
    int shared = 0;    // nested shared holders
    int exclusive = 0; // nested exclusive holders
};

// Locks this process holds, by the path they were taken for. flock locks belong to an open
// file, so a second open of the same file in this process would wait for the first forever.
std::map<std::string, Held>& heldLocks() {
    static std::map<std::string, Held> h;
    return h;
}

bool lock(int fd, int operation) {
    return Posix::retryOnInterrupt([&] { return ::flock(fd, operation); }) == 0;
}

int openLockTarget(const std::string& lockPath, const std::string& filePath) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        // A read-only folder: a lock file made there earlier still serves.
        fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    return fd;
}

} // namespace

std::string FileLock::lockFileName(const std::string& filePath) {
    return Paths::folderOf(filePath) + "." + Paths::fileNameOnly(filePath) + ".lock";
}

FileLock::FileLock(const std::string& filePath, Mode mode) : mode_(mode) {
    if (filePath.empty() || !fileSystem().takesLocks(filePath)) {
        return;
    }
    const bool exclusive = mode == Mode::Exclusive;
    auto it = heldLocks().find(filePath);
    if (it != heldLocks().end()) {
        Held& h = it->second;
        if (exclusive && h.exclusive == 0 && !lock(h.fd, LOCK_EX)) {
            return;
        }
        ++(exclusive ? h.exclusive : h.shared);
        key_ = filePath;
        return;
    }
    const int fd = openLockTarget(lockFileName(filePath), filePath);
    if (fd < 0) {
        return;
    }
    if (!lock(fd, exclusive ? LOCK_EX : LOCK_SH)) {
        ::close(fd);
        return;
    }
    heldLocks()[filePath] = {fd, exclusive ? 0 : 1, exclusive ? 1 : 0};
    key_ = filePath;
}

FileLock::~FileLock() {
    if (key_.empty()) {
        return;
    }
    auto it = heldLocks().find(key_);
    if (it == heldLocks().end()) {
        return;
    }
    Held& h = it->second;
    --(mode_ == Mode::Exclusive ? h.exclusive : h.shared);
    if (h.exclusive == 0 && h.shared == 0) {
        ::flock(h.fd, LOCK_UN);
        ::close(h.fd);
        heldLocks().erase(it);
    } else if (h.exclusive == 0 && mode_ == Mode::Exclusive) {
        // Back to the shared lock the outer reader holds.
        lock(h.fd, LOCK_SH);
    }
}
