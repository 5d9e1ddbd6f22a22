/*
 * Implements ExportFile on top of AtomicFile. The constructor first sweeps stale temporary files
 * from the target's folder, then opens a temporary file named by partFileOptions. write forwards
 * bytes and turns errno values into NumberedErrors. commit finishes the file, refuses to replace a
 * target that is not a regular file, then gives it its real name. temporary_ is the shared state:
 * clearing it marks the export as given up, so a later commit throws instead of naming a partial
 * file.
 */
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

// Disk-full errnos (no space, quota exceeded, file too large) become ErrorNumber::DiskFull; any
// other errno becomes FileAccess with the system's text.
NumberedError writeError(const std::string& name, int err) {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
        return NumberedError(ErrorNumber::DiskFull, ErrorSource::ExportFile,
                             "Disk full while writing " + name);
    }
    return NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
                         "Cannot write " + name + ": " + std::string(std::strerror(err)));
}

// "<pid>.<hex>.<n>": a live export's temporary file is told from a killed one's by its pid.
AtomicFileOptions partFileOptions() {
    AtomicFileOptions options;
    // Only the low 24 bits of the steady clock are kept, printed in hex. The counter rises on each
    // call, so names made by one process differ even when the stamp is the same.
    const auto stamp = static_cast<unsigned long>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF);
    options.uniquePart = [stamp] {
        static std::atomic<unsigned> counter{0};
        char tag[64];
        std::snprintf(tag, sizeof tag, "%ld.%lx.%u", static_cast<long>(::getpid()), stamp,
                      counter++);
        return std::string(tag);
    };
    options.temporarySuffix = ".part";
    return options;
}

// The process id in a temporary name ".NAME.<pid>.<hex>.<n>.part", or 0 when the name is not
// one of ours.
long partOwner(const std::string& name) {
    // A name without a leading dot and the .part suffix gives 0, and removeStaleParts skips every
    // name that gives 0.
    static const std::string suffix = ".part";
    if (name.size() < 2 + suffix.size() || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    std::string rest = name.substr(0, name.size() - suffix.size());
    const auto isAll = [](const std::string& t, const char* digits) {
        return !t.empty() && t.find_first_not_of(digits) == std::string::npos;
    };
    // Takes the last three dot-separated fields from the end, so a NAME with dots still parses:
    // ".data.csv.123.a1f.0.part" gives fields 0, a1f and 123, so the pid is 123. A dot at position
    // 0 would leave an empty NAME, which fails.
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
        // folder ends in "/" when it is not empty, so the name is appended directly.
        const std::string full = (folder.empty() ? std::string() : folder) + name;
        struct stat st {};
        // lstat rather than stat, so a symbolic link with a matching name is not followed; only
        // regular files are unlinked.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::unlink(full.c_str());
        }
    }
    ::closedir(dir);
}

ExportFile::ExportFile(const std::string& path) : file_(path, partFileOptions()) {
    // The sweep runs before this export's own temporary file exists. The pid test would skip that
    // file anyway.
    removeStaleParts(Paths::folderOf(path));
    if (const int err = file_.open(); err != 0) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
                            "Cannot create a file beside " + path + ": " + std::strerror(err));
    }
    // commit treats a non-empty temporary_ as "still usable".
    temporary_ = file_.temporaryPath();
}

void ExportFile::write(const char* data, std::size_t size) {
    if (!file_.isOpen()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile, "Cannot write " + path() + ": file closed");
    }
    if (const int err = file_.write(data, size); err != 0) {
        // Marks the file as given up, so a later commit throws rather than naming a file with a
        // gap.
        temporary_.clear();
        throw writeError(path(), err);
    }
}

void ExportFile::releaseForWriter() {
    file_.releaseForWriter();
}

void ExportFile::commit() {
    if (temporary_.empty()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile, "Cannot write " + path() + ": file discarded");
    }
    // A failure at finish is mapped like a write failure, so a full disk found only at close still
    // reports DiskFull.
    if (const int err = file_.finish(); err != 0) {
        temporary_.clear();
        throw writeError(path(), err);
    }
    // Replacing a device, FIFO or folder by a regular file would destroy it.
    if (const std::string notRegular = Paths::notRegularProblem(path()); !notRegular.empty()) {
        // The temporary file is given up before throwing, so the device, FIFO or folder under the
        // real name is left as it was.
        file_.abandon();
        temporary_.clear();
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile, "Cannot write " + notRegular);
    }
    // Naming is the last step, so this failure gets its own text; every byte has already been
    // written.
    if (const int err = file_.commit(); err != 0) {
        temporary_.clear();
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::ExportFile,
                            "Cannot name the file " + path() + ": " + std::strerror(err));
    }
}
