/*
 * Runs a program through fork and execv with its standard error sent into a pipe, then polls it.
 * start opens the pipe and forks; hasEnded and errorOutput drain the pipe without blocking and
 * reap with WNOHANG; stop kills and reaps. pid_ and errorPipe_ are -1 when there is no child or no
 * pipe, so each call can be repeated. start stops any earlier child first.
 */
#include "core/compression/ChildProcess.h"

#include "core/base/Posix.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t MaxErrorOutput = 64 * 1024;

} // namespace

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         std::string& cause) {
    stop();
    errorOutput_.clear();
    int fds[2];
    // Close-on-exec keeps both ends out of the program, except the write end that dup2 makes its
    // standard error, because dup2 does not copy the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        cause = std::string("no pipe for its messages (") + std::strerror(errno) + ")";
        return false;
    }
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> texts;
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& t : texts) {
        argv.push_back(t.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The caller may have died before the line above took effect.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(fds[1], STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // Saved before close, which may change errno.
    const int forkErrno = errno;
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        cause = std::string("it cannot be started (") + std::strerror(forkErrno) + ")";
        return false;
    }
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    pid_ = pid;
    errorPipe_ = fds[0];
    return true;
}

void ChildProcess::collectErrorOutput() {
    if (errorPipe_ < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n =
            Posix::retryOnInterrupt([&] { return ::read(errorPipe_, buffer, sizeof buffer); });
        if (n > 0) {
            // Bytes beyond 64 KiB are still read and then dropped, so the pipe keeps draining and
            // a program that writes a lot does not stall on a full pipe.
            const std::size_t room = MaxErrorOutput - std::min(MaxErrorOutput, errorOutput_.size());
            errorOutput_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) {
            ::close(errorPipe_);
            errorPipe_ = -1;
        }
        return;
    }
}

bool ChildProcess::hasEnded() {
    collectErrorOutput();
    if (pid_ <= 0) {
        return true;
    }
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, which counts as ended.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        pid_ = -1;
        collectErrorOutput();
        return true;
    }
    return false;
}

void ChildProcess::stop() {
    if (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            Posix::retryOnInterrupt([&] { return ::waitpid(pid_, &status, 0); });
        }
        pid_ = -1;
    }
    collectErrorOutput();
    if (errorPipe_ >= 0) {
        ::close(errorPipe_);
        errorPipe_ = -1;
    }
}

const std::string& ChildProcess::errorOutput() {
    collectErrorOutput();
    return errorOutput_;
}
