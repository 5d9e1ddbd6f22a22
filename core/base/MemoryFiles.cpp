/*
 * Serves one mounted folder and single held paths from strings in memory, and passes every other
 * path unchanged to the file system below. Each override first asks inside(); when that is false
 * it delegates to next(), otherwise it works on the two maps. Held files are looked up before the
 * folder's files, so a held path shadows a folder file of the same name. Writing to a path that is
 * inside creates its entry through open(), and remove drops it from both maps. mount, unmount and
 * clear forget the folder's files but leave held files alone.
 */
#include "core/base/MemoryFiles.h"

#include "core/base/DiskFiles.h"
#include "core/base/Services.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

// A null below is replaced by a new DiskFiles, so next() can always dereference below_.
MemoryFiles::MemoryFiles(std::shared_ptr<FileSystem> below)
    : below_(below ? std::move(below) : std::make_shared<DiskFiles>()) {}

MemoryFiles& MemoryFiles::installMounted(const std::string& folder) {
    Services s = services();
    // The new set wraps the file system the services use now, so paths outside the folder keep
    // reaching it.
    auto files = std::make_shared<MemoryFiles>(s.files);
    files->mount(folder);
    s.files = files;
    installServices(std::move(s));
    return *files;
}

void MemoryFiles::mount(const std::string& folder) {
    mounted_ = folder;
    files_.clear();
}

void MemoryFiles::unmount() {
    mounted_.clear();
    files_.clear();
}

void MemoryFiles::clear() {
    files_.clear();
}

void MemoryFiles::hold(const std::string& path, std::string bytes) {
    held_[path] = std::move(bytes);
}

void MemoryFiles::release(const std::string& path) {
    held_.erase(path);
}

// The path must be strictly longer than the folder, so the folder itself is not inside: with "/m/"
// mounted, "/m/a" matches and "/m/" does not. With nothing mounted, nothing matches.
bool MemoryFiles::inMountedFolder(const std::string& path) const {
    return !mounted_.empty() && path.size() > mounted_.size() &&
           path.compare(0, mounted_.size(), mounted_) == 0;
}

const std::string* MemoryFiles::heldFile(const std::string& path) const {
    // Skips the hash lookup in the usual case of no held files.
    if (held_.empty()) {
        return nullptr;
    }
    const auto it = held_.find(path);
    return it == held_.end() ? nullptr : &it->second;
}

bool MemoryFiles::inside(const std::string& path) const {
    return inMountedFolder(path) || heldFile(path) != nullptr;
}

std::string* MemoryFiles::find(const std::string& path) {
    if (const auto it = held_.find(path); it != held_.end()) {
        return &it->second;
    }
    // A path in the folder that was never written gives nullptr, which status, access and readFile
    // turn into ENOENT.
    if (!inMountedFolder(path)) {
        return nullptr;
    }
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

std::string& MemoryFiles::open(const std::string& path) {
    if (const auto it = held_.find(path); it != held_.end()) {
        return it->second;
    }
    // The callers in this file reach this only after inside(path) holds, so a new empty entry is
    // made only for a path in the mounted folder.
    return files_[path];
}

FileSystem& MemoryFiles::next() {
    return *below_;
}

bool MemoryFiles::status(const std::string& path, struct stat& st) {
    if (!inside(path)) {
        return next().status(path, st);
    }
    const std::string* f = find(path);
    if (!f) {
        errno = ENOENT;
        return false;
    }
    // Every field other than mode, link count and size reads as zero.
    st = {};
    st.st_mode = S_IFREG | 0644;
    st.st_nlink = 1;
    st.st_size = static_cast<off_t>(f->size());
    return true;
}

// The requested mode is not checked: any file in memory passes read, write and execute checks.
bool MemoryFiles::access(const std::string& path, int mode) {
    if (!inside(path)) {
        return next().access(path, mode);
    }
    if (!find(path)) {
        errno = ENOENT;
        return false;
    }
    return true;
}

FileSystem::WholeRead MemoryFiles::readFile(const std::string& path, std::string& out,
                                            mode_t* mode) {
    if (!inside(path)) {
        return next().readFile(path, out, mode);
    }
    const std::string* f = find(path);
    if (!f) {
        return {ReadStep::Open, ENOENT};
    }
    out = *f;
    if (mode) {
        *mode = 0644;
    }
    return {};
}

long long MemoryFiles::readAt(const std::string& path, long long offset, void* data,
                              std::size_t size, int* error) {
    if (!inside(path)) {
        return next().readAt(path, offset, data, size, error);
    }
    const std::string* f = find(path);
    // A missing file answers -1 without setting *error.
    if (!f) {
        return -1;
    }
    if (error) {
        *error = offset < 0 ? EINVAL : 0;
    }
    // An offset at or past the end reads as end of file (0, error 0); a negative offset also gives
    // 0, with EINVAL. A 10-byte file read at offset 8 for 5 bytes copies 2 and answers 2.
    if (offset < 0 || static_cast<unsigned long long>(offset) >= f->size()) {
        return 0;
    }
    const std::size_t got = std::min(size, f->size() - static_cast<std::size_t>(offset));
    std::memcpy(data, f->data() + offset, got);
    return static_cast<long long>(got);
}

void* MemoryFiles::map(const std::string& path, std::size_t size) {
    // Files in memory are never mapped: a path inside answers nullptr.
    return inside(path) ? nullptr : next().map(path, size);
}

int MemoryFiles::writeFile(const std::string& path, const void* data, std::size_t size,
                           const AtomicFileOptions& options) {
    if (!inside(path)) {
        return next().writeFile(path, data, size, options);
    }
    // The options are not used: the bytes replace the whole content and the answer is always 0.
    open(path).assign(static_cast<const char*>(data), size);
    return 0;
}

int MemoryFiles::writeAt(const std::string& path, long long offset, const void* data,
                         std::size_t size, bool truncate) {
    if (!inside(path)) {
        return next().writeAt(path, offset, data, size, truncate);
    }
    if (offset < 0) {
        return EINVAL;
    }
    std::string& f = open(path);
    // A gap past the end is filled with NUL: a 3-byte file written at offset 5 with 2 bytes
    // becomes 7 bytes, with bytes 3 and 4 zero. With truncate, the size becomes exactly offset +
    // size, cutting any longer content.
    const auto end = static_cast<std::size_t>(offset) + size;
    if (f.size() < end || truncate) {
        f.resize(end, '\0');
    }
    std::memcpy(&f[static_cast<std::size_t>(offset)], data, size);
    return 0;
}

std::string MemoryFiles::writeTarget(const std::string& path) {
    return inside(path) ? path : next().writeTarget(path);
}

bool MemoryFiles::remove(const std::string& path) {
    if (!inside(path)) {
        return next().remove(path);
    }
    held_.erase(path);
    files_.erase(path);
    // Answers true even when no such file was in memory.
    return true;
}

bool MemoryFiles::takesLocks(const std::string& path) {
    // Paths in memory never take locks.
    return !inside(path) && next().takesLocks(path);
}
