/*
 * Wraps the POSIX read, write, pread, pwrite, open and fsync calls so that short transfers are
 * continued and calls cut off by a signal are retried through retryOnInterrupt. writeFull and
 * pwriteFull share writeLoop, which reports 0 or an errno. readFull and preadFull share readLoop,
 * which returns the byte count and passes any errno out through an optional pointer. Each step
 * lambda receives the bytes already done and advances the buffer, and for the positional calls the
 * file offset, by that amount.
 */
#include "core/base/Posix.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Posix {

namespace {

// Repeats step(done) until size bytes have moved; 0, or the errno of the failed step (ENOSPC for
// one that moved nothing).
template <typename Step> int writeLoop(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = retryOnInterrupt([&] { return step(done); });
        if (n < 0) {
            return errno;
        }
        // A write that moves nothing would loop forever, so it ends the loop as a full device.
        if (n == 0) {
            return ENOSPC;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Repeats step(done) until size bytes have moved, the end of the file or an error; the count.
template <typename Step> std::size_t readLoop(std::size_t size, int* error, Step step) {
    std::size_t done = 0;
    int err = 0;
    while (done < size) {
        const ssize_t n = retryOnInterrupt([&] { return step(done); });
        if (n < 0) {
            err = errno;
        }
        // Zero means the end of the file; the count so far is still returned, so a caller compares
        // it with size to spot a short read.
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error) {
        *error = err;
    }
    return done;
}

} // namespace

int writeFull(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    return writeLoop(size, [&](std::size_t done) { return ::write(fd, p + done, size - done); });
}

int pwriteFull(int fd, const void* data, std::size_t size, off_t offset) {
    const char* p = static_cast<const char*>(data);
    return writeLoop(size, [&](std::size_t done) {
        return ::pwrite(fd, p + done, size - done, offset + static_cast<off_t>(done));
    });
}

std::size_t readFull(int fd, void* data, std::size_t size, int* error) {
    char* p = static_cast<char*>(data);
    return readLoop(size, error,
                    [&](std::size_t done) { return ::read(fd, p + done, size - done); });
}

std::size_t preadFull(int fd, void* data, std::size_t size, off_t offset, int* error) {
    char* p = static_cast<char*>(data);
    return readLoop(size, error, [&](std::size_t done) {
        return ::pread(fd, p + done, size - done, offset + static_cast<off_t>(done));
    });
}

int readToEnd(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(fd, buf, sizeof buf); });
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return 0;
        }
        // out grows in 64 KiB pieces until read returns 0; text already appended stays in out when
        // a later read fails.
        out.append(buf, static_cast<std::size_t>(n));
    }
}

int syncPath(const std::string& path, int flags) {
    const int fd = retryOnInterrupt([&] { return ::open(path.c_str(), flags | O_CLOEXEC); });
    if (fd < 0) {
        return errno;
    }
    int err = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    // close may have overwritten errno after a failed fsync, so errno is set again to the first
    // error kept.
    errno = err;
    return err;
}

} // namespace Posix
