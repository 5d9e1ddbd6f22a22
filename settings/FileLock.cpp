/*
 * Implements FileLock on flock, with a process-wide map of held locks so that nested locks on one
 * path share one descriptor and one lock. The constructor either raises the depth of a held entry
 * or opens and locks a new descriptor. The destructor lowers the depth and unlocks and closes at
 * zero.
 */
#include "settings/FileLock.h"

#include "settings/MemoryFiles.h"

#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The descriptor holding the flock, and how many live FileLock objects share it.
struct Held {
    int fd = -1;
    int depth = 0;
};

// Locks this process holds, by the path they were taken for. flock locks belong to an open
// file, so a second open of the same file in this process would wait for the first forever.
std::map<std::string, Held>& held() {
    static std::map<std::string, Held> h;
    return h;
}

int lockedDescriptor(const std::string& lockPath, const std::string& filePath) {
    // O_NOFOLLOW refuses a lock file that is a symbolic link; if the lock file cannot be opened,
    // the file itself is opened read-only instead.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) {
        return -1;
    }
    int rc = 0;
    // A signal interrupting the wait retries it; any other failure closes the descriptor and locks
    // nothing.
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// E.g. "/data/t.qn2" gives "/data/.t.qn2.lock" and "t.qn2" gives ".t.qn2.lock".
std::string FileLock::sLockFileName(const std::string& filePath) {
    const auto slash = filePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : filePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    return folder + "." + name + ".lock";
}

FileLock::FileLock(const std::string& filePath) {
    if (filePath.empty() || MemoryFiles::bInside(filePath)) {
        return;
    }
    // Keyed by the exact string, so two spellings of one path are not seen as the same lock.
    auto it = held().find(filePath);
    if (it != held().end()) {
        ++it->second.depth;
        key_ = filePath;
        return;
    }
    const int fd = lockedDescriptor(sLockFileName(filePath), filePath);
    if (fd < 0) {
        return;
    }
    held()[filePath] = {fd, 1};
    key_ = filePath;
}

FileLock::~FileLock() {
    if (key_.empty()) {
        return;
    }
    auto it = held().find(key_);
    if (it == held().end()) {
        return;
    }
    // Only the last holder unlocks and closes.
    if (--it->second.depth == 0) {
        ::flock(it->second.fd, LOCK_UN);
        ::close(it->second.fd);
        held().erase(it);
    }
}
