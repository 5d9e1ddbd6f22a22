/*
 * Runs a callback in a forked child that sees one folder as read-only. The child unshares a mount
 * namespace, plus a user namespace when not the superuser, maps its own uid and gid, makes mounts
 * private, then bind-mounts the folder on itself and remounts it read-only. The parent waits and
 * maps the status: 255 (setup refused) becomes -1, a signal becomes 128 + its number, and anything
 * else is the body's exit code.
 */
#include "tests/support/ReadOnlyFolder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Makes one write call; false when open fails or the write comes up short.
bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// In the child: a mount namespace (inside a user namespace unless already the superuser) where
// folder is mounted read-only. False when the system refuses.
bool enterReadOnlyView(const std::string& folder) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            return false;
        }
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return false;
        }
        // An unprivileged process must deny setgroups before it may write gid_map; this result is
        // not checked, and the map writes below decide.
        writeFile("/proc/self/setgroups", "deny");
        // Maps only the caller's own uid and gid to themselves, one id each.
        if (!writeFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
            !writeFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
            return false;
        }
    }
    // Private first: the read-only view must not reach the parent's namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0;
}

} // namespace

int runWithReadOnlyFolder(const std::string& folder, const std::function<int()>& body) {
    // Flushes stdio before fork so that buffered output is not written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (!enterReadOnlyView(folder)) {
            ::_exit(255);
        }
        const int rc = body();
        // _exit skips stdio flushing and the test program's exit handlers, so output is flushed by
        // hand first. Masking with 0x7f keeps the result in 0..127, so it can never read as the
        // 255 of a failed setup.
        std::fflush(nullptr);
        ::_exit(rc & 0x7f);
    }
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    const int rc = WEXITSTATUS(status);
    return rc == 255 ? -1 : rc;
}
