/*
 * Implements the file-system interface on the local disk with POSIX calls, and decides which
 * implementation fileSystem() returns: the one installed in services() if present, else one static
 * DiskFiles. Reads and maps open without blocking and accept only regular files. Whole-file writes
 * go through writeFileAtomically, while writeAt writes at an offset in the file itself.
 */
#include "core/base/DiskFiles.h"

#include "core/base/AtomicFile.h"
#include "core/base/FileDescriptor.h"
#include "core/base/Posix.h"
#include "core/base/Services.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Here rather than beside the interface: the disk is what an empty member stands for.
FileSystem& fileSystem() {
    // Created on first use and returned whenever services() has no files member installed.
    static DiskFiles disk;
    FileSystem* installed = services().files.get();
    return installed ? *installed : disk;
}

bool DiskFiles::status(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0;
}

bool DiskFiles::access(const std::string& path, int mode) {
    return ::access(path.c_str(), mode) == 0;
}

// O_NONBLOCK: a FIFO in a file's place must not hang the open; it is then refused as no
// regular file, as is a device such as /dev/zero, which never ends.
FileSystem::WholeRead DiskFiles::readFile(const std::string& path, std::string& out, mode_t* mode) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return {ReadStep::Open, errno};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return {ReadStep::Status, errno};
    }
    if (!S_ISREG(st.st_mode)) {
        return {ReadStep::NotRegular, 0};
    }
    // Only the permission and special bits (07777) are passed back, not the file-type bits.
    if (mode) {
        *mode = st.st_mode & 07777;
    }
    out.clear();
    // The reserve uses the size seen at fstat and is only a capacity hint.
    out.reserve(static_cast<std::size_t>(st.st_size));
    if (const int err = Posix::readToEnd(fd.get(), out); err != 0) {
        return {ReadStep::Read, err};
    }
    return {};
}

long long DiskFiles::readAt(const std::string& path, long long offset, void* data, std::size_t size,
                            int* error) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    // Open, status and type failures return -1 without setting *error; otherwise the count
    // actually read is returned, with *error from the read.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    int err = 0;
    const std::size_t got =
        Posix::preadFull(fd.get(), data, size, static_cast<off_t>(offset), &err);
    if (error) {
        *error = err;
    }
    return static_cast<long long>(got);
}

void* DiskFiles::map(const std::string& path, std::size_t size) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    // The mapping keeps the file; the descriptor may go.
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd.get(), 0);
    return view == MAP_FAILED ? nullptr : view;
}

int DiskFiles::writeFile(const std::string& path, const void* data, std::size_t size,
                         const AtomicFileOptions& options) {
    return writeFileAtomically(path, data, size, options);
}

int DiskFiles::writeAt(const std::string& path, long long offset, const void* data,
                       std::size_t size, bool truncate) {
    // A missing file is created with 0666 less the umask; bytes outside the written range stay
    // unless truncate is set.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    if (fd.get() < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    if (const int err = Posix::pwriteFull(fd.get(), data, size, static_cast<off_t>(offset));
        err != 0) {
        return err;
    }
    // The file is cut at offset + size: 10 bytes written at 100 leave a 110-byte file even if it
    // was longer.
    if (truncate &&
        ::ftruncate(fd.get(), static_cast<off_t>(offset) + static_cast<off_t>(size)) != 0) {
        return errno;
    }
    return fd.close() ? 0 : errno;
}

std::string DiskFiles::writeTarget(const std::string& path) {
    std::error_code ec;
    // A path that is not a link, or whose status cannot be read, comes back unchanged; a link
    // gives its resolved path, or empty when that fails.
    if (!fs::is_symlink(path, ec)) {
        return path;
    }
    std::string target = fs::weakly_canonical(path, ec).string();
    return ec ? std::string() : target;
}

bool DiskFiles::remove(const std::string& path) {
    // A file that is already gone counts as removed.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool DiskFiles::takesLocks(const std::string&) {
    // Every path is reported as taking locks; the path is not examined.
    return true;
}
