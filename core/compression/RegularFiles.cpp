/*
 * Reads and copies files only when they are regular, turning each failure into a one-line cause;
 * an empty string means success. openRegular is the path that read and copy share: it opens
 * without blocking, then checks the opened descriptor's kind. openFailure and notRegular build the
 * texts, and problemOf gives the same answer from stat without opening the file.
 */
#include "core/compression/RegularFiles.h"

#include "core/base/FileDescriptor.h"
#include "core/base/Posix.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFiles {

namespace {

std::string kindText(mode_t mode) {
    // Any kind not named here, mode 0 included, gets the generic wording.
    return S_ISDIR(mode)    ? "a folder"
           : S_ISFIFO(mode) ? "a pipe (FIFO)"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "not a regular file";
}

std::string notRegular(const std::string& path, mode_t mode) {
    return path + " is " + kindText(mode) + ", not a regular file";
}

std::string openFailure(const std::string& path, int error) {
    struct stat st {};
    // lstat tells a symbolic link whose target is gone apart from a path that does not exist at
    // all.
    if (error == ENOENT) {
        return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                   ? path + " is a link to a file that does not exist"
                   : path + " does not exist";
    }
    if (error == ELOOP) {
        return path + " is a link that loops";
    }
    // ENXIO is explained by the file's kind only when stat shows it is not regular; otherwise the
    // system's text is used.
    if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return notRegular(path, st.st_mode);
    }
    return path + " cannot be read (" + std::strerror(error) + ")";
}

// Opened without blocking (a FIFO would wait for a writer), then refused unless regular.
int openRegular(const std::string& path, std::string& cause) {
    // O_CLOEXEC keeps the descriptor from passing to programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        cause = openFailure(path, errno);
        return -1;
    }
    struct stat st {};
    // fstat checks the file that was actually opened, not whatever the path names now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        cause = notRegular(path, st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string read(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
    std::string cause;
    FileDescriptor fd(openRegular(path, cause));
    if (fd.get() < 0) {
        return cause;
    }
    struct stat st {};
    ::fstat(fd.get(), &st);
    // An oversized file is refused before any memory is allocated for it.
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        return path + " is larger than any data file (" + std::to_string(st.st_size) + " bytes)";
    }
    // The buffer is sized from fstat. A file that shrinks meanwhile reads short with error 0,
    // giving "became shorter"; bytes added after fstat are not read.
    bytes.resize(static_cast<std::size_t>(st.st_size));
    int error = 0;
    if (Posix::readFull(fd.get(), bytes.data(), bytes.size(), &error) < bytes.size()) {
        return error != 0 ? path + " cannot be read (" + std::strerror(error) + ")"
                          : path + " became shorter while it was read";
    }
    return {};
}

std::string copy(const std::string& source, const std::string& target) {
    std::string cause;
    FileDescriptor in(openRegular(source, cause));
    if (in.get() < 0) {
        return cause;
    }
    // O_EXCL refuses any existing target, a link included, so a copy never overwrites; 0666 is
    // narrowed by the umask.
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        return target + " cannot be written (" + std::strerror(errno) + ")";
    }
    std::vector<std::uint8_t> buffer(1 << 16);
    // Reads 64 KiB at a time until read answers 0 at end of file.
    for (;;) {
        const ssize_t r =
            Posix::retryOnInterrupt([&] { return ::read(in.get(), buffer.data(), buffer.size()); });
        if (r < 0) {
            return source + " cannot be read (" + std::strerror(errno) + ")";
        }
        if (r == 0) {
            break;
        }
        if (const int error =
                Posix::writeFull(out.get(), buffer.data(), static_cast<std::size_t>(r));
            error != 0) {
            return target + " cannot be written (" + std::strerror(error) + ")";
        }
    }
    // fsync comes before close, so success is answered only once the data are on disk; a failing
    // close is reported too.
    if (::fsync(out.get()) != 0 || !out.close()) {
        return target + " cannot be written (" + std::strerror(errno) + ")";
    }
    return {};
}

std::string problemOf(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file passes.
    if (::stat(path.c_str(), &st) != 0) {
        return openFailure(path, errno);
    }
    return S_ISREG(st.st_mode) ? std::string() : notRegular(path, st.st_mode);
}

} // namespace RegularFiles
