#include "core/base/FileSnapshot.h"

#include "core/base/ErrorSource.h"
#include "core/base/MemoryFiles.h"
#include "core/base/NumberedError.h"
#include "core/base/Posix.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 0 when read, ENOENT when missing, else the errno.
int readAll(const std::string& path, std::string& out, mode_t& mode) {
    if (MemoryFiles::inside(path)) {
        const std::string* f = MemoryFiles::find(path);
        if (!f) {
            return ENOENT;
        }
        out = *f;
        return 0;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    mode = st.st_mode & 07777;
    out.clear();
    const int err = Posix::readToEnd(fd, out);
    ::close(fd);
    return err;
}

} // namespace

FileSnapshot::FileSnapshot(const std::string& path) : path_(path) {
    mode_t mode = 0;
    const int err = readAll(path, bytes_, mode);
    if (err != 0 && err != ENOENT) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::FileSnapshot,
                            "Cannot read " + path + " (" + std::strerror(err) + ")");
    }
    existed_ = err == 0;
}

bool FileSnapshot::changed() const {
    std::string now;
    mode_t mode = 0;
    const int err = readAll(path_, now, mode);
    if (err == ENOENT) {
        return existed_;
    }
    return !existed_ || err != 0 || now != bytes_;
}

bool FileSnapshot::restore() const {
    if (MemoryFiles::inside(path_)) {
        if (existed_) {
            MemoryFiles::open(path_) = bytes_;
        } else {
            MemoryFiles::remove(path_);
        }
        return true;
    }
    if (!existed_) {
        return ::unlink(path_.c_str()) == 0 || errno == ENOENT;
    }
    if (!changed()) {
        return true;
    }
    // In place: the old bytes are rarely more than the file holds now, so this needs no room
    // on a disk that is full, where a temporary copy would.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = Posix::pwriteFull(fd, bytes_.data(), bytes_.size(), 0) == 0;
    ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes_.size())) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}
