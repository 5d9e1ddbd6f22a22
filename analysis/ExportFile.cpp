/*
 * Writes an export to a hidden temporary file in the target's folder and renames it onto the
 * target only in commit, so an export that fails or is abandoned never appears under the final
 * name. The constructor creates the temporary exclusively, write pushes bytes through its
 * descriptor, and commit closes the descriptor and renames the file. Any write, close or rename
 * failure removes the temporary before the NumberedError is thrown. The destructor discards
 * anything not committed. releaseForWriter only closes the descriptor and keeps the temporary, so
 * a later commit still renames it.
 */
#include "analysis/ExportFile.h"

#include "settings/NumberedError.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kSource = "Export File";

NumberedError writeError(const std::string& name, int err) {
    // These three errno values mean there is no room left (disk space, quota or the file size
    // limit) and give error 61. Every other cause gives error 75 with the system's text.
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
        return NumberedError(61, kSource, "Disk full while writing " + name);
    }
    return NumberedError(75, kSource,
                         "Cannot write " + name + ": " + std::string(std::strerror(err)));
}

// Keeps the trailing slash, so "out/a.csv" gives "out/" and a bare "a.csv" gives "". The caller
// can then put the result straight in front of a name.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

ExportFile::ExportFile(const std::string& path) : path_(path) {
    // Shared by every instance. Together with the process id and the clock stamp, it makes each
    // attempt's name differ, even for several exports in one process.
    static std::atomic<unsigned> counter{0};
    // Only the low 24 bits of the clock count are kept, and they are printed in hex.
    const auto stamp = static_cast<unsigned long>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF);
    // Hidden, in the same folder (so that the rename cannot cross file systems), and named so
    // that nobody takes it for a finished export.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char tag[64];
        std::snprintf(tag, sizeof tag, ".%ld.%lx.%u.part", static_cast<long>(::getpid()), stamp,
                      counter++);
        // For "out/a.csv" the name is "out/.a.csv" followed by the tag,
        // ".<pid>.<stamp>.<counter>.part".
        temporary_ = folderOf(path) + "." + nameOf(path) + tag;
        // O_EXCL makes open fail with EEXIST instead of reusing an existing file. The loop then
        // tries the next counter value, up to 100 times.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Any other error would not go away with a new name, so the loop stops.
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        const int err = errno;
        // temporary_ holds the last name tried, and no file was made under it.
        temporary_.clear();
        throw NumberedError(75, kSource,
                            "Cannot create a file beside " + path + ": " + std::strerror(err));
    }
}

ExportFile::~ExportFile() {
    if (!committed_) {
        discard();
    }
}

void ExportFile::write(const char* data, std::size_t size) {
    if (fd_ < 0) {
        throw NumberedError(75, kSource, "Cannot write " + path_ + ": file closed");
    }
    // The loop is needed because write may take fewer bytes than asked. EINTR retries the same
    // call with the same remaining bytes.
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            discard();
            throw writeError(path_, err);
        }
        // A write that accepts zero bytes while bytes are still pending is reported as a full
        // disk.
        if (n == 0) {
            discard();
            throw writeError(path_, ENOSPC);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void ExportFile::releaseForWriter() {
    closeHandle();
}

void ExportFile::commit() {
    // discard clears temporary_, so an export that already failed or was discarded cannot be
    // committed.
    if (temporary_.empty()) {
        throw NumberedError(75, kSource, "Cannot write " + path_ + ": file discarded");
    }
    // The descriptor may already be closed by releaseForWriter. A close error can report data that
    // never reached the disk, so it aborts the commit.
    if (fd_ >= 0) {
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) {
            const int err = errno;
            discard();
            throw writeError(path_, err);
        }
    }
    // Both names are in the same folder, and a successful rename replaces any file already at
    // path_.
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        discard();
        throw NumberedError(75, kSource,
                            "Cannot name the file " + path_ + ": " + std::strerror(err));
    }
    committed_ = true;
}

void ExportFile::closeHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void ExportFile::discard() {
    // Calling it a second time does nothing more, because both the descriptor and the name are
    // reset.
    closeHandle();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
