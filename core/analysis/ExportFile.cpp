#include "core/analysis/ExportFile.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

NumberedError writeError(const std::string& name, int err) {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
        return NumberedError(ErrorNumber::DiskFull, ErrorSource::ExportFile,
                             "Disk full while writing " + name);
    }
    return NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
                         "Cannot write " + name + ": " + std::string(std::strerror(err)));
}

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

// The process id in a temporary name ".NAME.<pid>.<hex>.<n>.part", or 0 when the name is not
// one of ours.
long partOwner(const std::string& name) {
    static const std::string suffix = ".part";
    if (name.size() < 2 + suffix.size() || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    std::string rest = name.substr(0, name.size() - suffix.size());
    const auto isAll = [](const std::string& t, const char* digits) {
        return !t.empty() && t.find_first_not_of(digits) == std::string::npos;
    };
    std::string fields[3]; // counter, stamp, pid, from the end
    for (auto& field : fields) {
        const auto dot = rest.rfind('.');
        if (dot == std::string::npos || dot == 0) {
            return 0;
        }
        field = rest.substr(dot + 1);
        rest.erase(dot);
    }
    if (!isAll(fields[0], "0123456789") || !isAll(fields[1], "0123456789abcdef") ||
        !isAll(fields[2], "0123456789") || fields[2].size() > 9) {
        return 0;
    }
    return std::strtol(fields[2].c_str(), nullptr, 10);
}

} // namespace

void ExportFile::removeStaleParts(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long pid = partOwner(name);
        // Only files of processes that no longer run: a live export keeps its file.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH) {
            continue;
        }
        const std::string full = (folder.empty() ? std::string() : folder) + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::unlink(full.c_str());
        }
    }
    ::closedir(dir);
}

ExportFile::ExportFile(const std::string& path) : path_(path) {
    removeStaleParts(folderOf(path));
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF);
    // Hidden, in the same folder (so that the rename cannot cross file systems), and named so
    // that nobody takes it for a finished export.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char tag[64];
        std::snprintf(tag, sizeof tag, ".%ld.%lx.%u.part", static_cast<long>(::getpid()), stamp,
                      counter++);
        temporary_ = folderOf(path) + "." + nameOf(path) + tag;
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        const int err = errno;
        temporary_.clear();
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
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
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
                            "Cannot write " + path_ + ": file closed");
    }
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
    if (temporary_.empty()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
                            "Cannot write " + path_ + ": file discarded");
    }
    if (fd_ >= 0) {
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) {
            const int err = errno;
            discard();
            throw writeError(path_, err);
        }
    }
    // Replacing a device, FIFO or folder by a regular file would destroy it.
    if (const std::string notRegular = Paths::notRegularProblem(path_); !notRegular.empty()) {
        discard();
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
                            "Cannot write " + notRegular);
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        discard();
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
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
    closeHandle();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
