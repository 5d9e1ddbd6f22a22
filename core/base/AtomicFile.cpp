/*
 * Writes a file so that its name only ever holds the old content or the whole new one. open
 * creates an exclusive temporary beside the target, write appends to it, finish flushes and closes
 * it, and commit renames it over the target. abandon closes and deletes the temporary, and fail
 * and the destructor both reach it. writeFileAtomically runs open, write and commit in that order.
 * When asked, it falls back to rewriting the target in place when no temporary can be created.
 */
#include "core/base/AtomicFile.h"

#include "core/base/FileDescriptor.h"
#include "core/base/Paths.h"
#include "core/base/Posix.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Six letters and digits, as mkstemp makes them; a collision is retried.
std::string randomPart() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per thread from random_device mixed with the process id in the upper 32 bits, so
    // processes start from different seeds.
    thread_local std::mt19937_64 generator{std::random_device{}() ^
                                           (static_cast<std::uint64_t>(::getpid()) << 32)};
    // sizeof counts the terminating zero, so indices run 0 to sizeof - 2 and draw from the 62
    // letters and digits.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string part(6, ' ');
    for (char& c : part) {
        c = letters[pick(generator)];
    }
    return part;
}

// The file's bytes replaced where it stands; 0 or errno.
int writeInPlace(const std::string& path, const void* data, std::size_t size) {
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; the fstat check then refuses it
    // as not regular.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    // The room for a longer file first: a full disk then leaves the file as it was.
    if (static_cast<off_t>(size) > st.st_size) {
        if (const int err = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(size)); err != 0) {
            return err;
        }
    }
    // The write starts at offset 0 over the old bytes. The truncation that follows removes the old
    // tail when the new content is shorter.
    if (const int err = Posix::writeFull(fd.get(), data, size); err != 0) {
        return err;
    }
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
        return errno;
    }
    // The close result is checked because a deferred write error can surface only there.
    return fd.close() ? 0 : errno;
}

} // namespace

AtomicFile::AtomicFile(std::string target, AtomicFileOptions options)
    : target_(std::move(target)), options_(std::move(options)) {}

AtomicFile::~AtomicFile() {
    abandon();
}

// abandon runs before errno is set, so its close and unlink cannot overwrite the errno the caller
// reads.
int AtomicFile::fail(int error) {
    abandon();
    errno = error;
    return error;
}

int AtomicFile::open() {
    const std::string name = Paths::fileNameOnly(target_);
    if (name.empty()) {
        return fail(EISDIR);
    }
    const std::string stem = Paths::folderOf(target_) + "." + name + ".";
    // As many tries as mkstemp makes before it gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem +
                                (options_.uniquePart ? options_.uniquePart() : randomPart()) +
                                options_.temporarySuffix;
        // O_EXCL makes creation fail with EEXIST when the candidate exists, so no existing file is
        // reused; an interrupted open is retried.
        const int fd = Posix::retryOnInterrupt([&] {
            return ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        });
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(candidate);
            finished_ = false;
            // An explicit mode is applied with fchmod after creation, so it is not cut by the
            // umask that limits the 0666 create mode.
            if (options_.mode && ::fchmod(fd_, *options_.mode) != 0) {
                return fail(errno);
            }
            return 0;
        }
        // Only a name collision tries another candidate; any other error ends at once.
        if (errno != EEXIST) {
            return fail(errno);
        }
    }
    return fail(EEXIST);
}

int AtomicFile::write(const void* data, std::size_t size) {
    if (fd_ < 0) {
        return fail(EBADF);
    }
    const int err = Posix::writeFull(fd_, data, size);
    return err == 0 ? 0 : fail(err);
}

void AtomicFile::releaseForWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int AtomicFile::finish() {
    if (temporary_.empty()) {
        return fail(EBADF);
    }
    // A second finish does nothing, which lets commit call it after a caller already has.
    if (finished_) {
        return 0;
    }
    int err = 0;
    if (fd_ >= 0) {
        // fsync comes before close so that the data is on disk before the rename can expose it; a
        // close error is kept only when fsync succeeded.
        if (options_.durable && ::fsync(fd_) != 0) {
            err = errno;
        }
        if (::close(fd_) != 0 && err == 0) {
            err = errno;
        }
        fd_ = -1;
    } else if (options_.durable) {
        // Filled by another writer through its name.
        err = Posix::syncPath(temporary_, O_RDONLY);
    }
    if (err != 0) {
        return fail(err);
    }
    finished_ = true;
    return 0;
}

int AtomicFile::commit() {
    if (const int err = finish(); err != 0) {
        return err;
    }
    // rename replaces the target in one step, since the temporary lies in the same folder.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return fail(errno);
    }
    // Clearing the temporary name stops the destructor's abandon from unlinking the file that now
    // stands at the target.
    temporary_.clear();
    if (options_.durable) {
        const std::string folder = Paths::folderOf(target_);
        // The folder is opened as a directory so that the rename's entry reaches the disk; an
        // empty folder part means the current directory.
        Posix::syncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    }
    return 0;
}

void AtomicFile::abandon() {
    releaseForWriter();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

int writeFileAtomically(const std::string& target, const void* data, std::size_t size,
                        const AtomicFileOptions& options) {
    AtomicFile file(target, options);
    if (const int err = file.open(); err != 0) {
        std::error_code ec;
        // The in-place fallback runs only when open fails, the option is set and the target
        // already exists as a writable regular file; otherwise open's error is returned.
        if (options.inPlaceWithoutTemporary && std::filesystem::is_regular_file(target, ec) &&
            ::access(target.c_str(), W_OK) == 0) {
            return writeInPlace(target, data, size);
        }
        return err;
    }
    if (const int err = file.write(data, size); err != 0) {
        return err;
    }
    return file.commit();
}
