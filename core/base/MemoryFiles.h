#pragma once

#include "core/base/FileSystem.h"

#include <memory>
#include <string>
#include <unordered_map>

// Files held in memory in place of one folder and of single files, every other path passed to
// the file system below. The fuzz harnesses install one with a folder mounted (services().files),
// so that the readers and writers of the data set's files (set file, raw data, point files,
// plot files) and of the simulated recorder's settings pages serve every path inside it from
// memory and never reach the disk, and a harness runs the whole opening of a data set thousands
// of times a second. A single held file (HeldFile: the raw data the qn2 tool expanded from a
// compressed data file) is served as if it lay inside a mounted folder. Files in memory are
// regular files of mode 0644 that take no locks.
class MemoryFiles final : public FileSystem {
public:
    // below: where other paths go; empty: the disk.
    explicit MemoryFiles(std::shared_ptr<FileSystem> below = nullptr);

    // A new set with folder mounted over the file system in force, installed for the rest of
    // the run (installServices): what a fuzz harness does once. It lives as long as the
    // services hold it.
    static MemoryFiles& installMounted(const std::string& folder);

    // folder ends in "/". Mounting again replaces the folder and forgets every file in it.
    void mount(const std::string& folder);
    void unmount();
    // Forgets every file of the folder, keeping it mounted.
    void clear();
    // Serves path from these bytes until release(path); holding it again replaces them.
    void hold(const std::string& path, std::string bytes);
    void release(const std::string& path);

    // True when path is a held file or lies inside the mounted folder (and is then served from
    // memory only).
    bool inside(const std::string& path) const;
    // The bytes of a file in memory, or nullptr when there is no such file.
    std::string* find(const std::string& path);
    // The file's bytes, made empty when it is missing.
    std::string& open(const std::string& path);

    const std::shared_ptr<FileSystem>& below() const { return below_; }

    bool status(const std::string& path, struct stat& st) override;
    bool access(const std::string& path, int mode) override;
    WholeRead readFile(const std::string& path, std::string& out, mode_t* mode) override;
    long long readAt(const std::string& path, long long offset, void* data, std::size_t size,
                     int* error) override;
    void* map(const std::string& path, std::size_t size) override;
    int writeFile(const std::string& path, const void* data, std::size_t size,
                  const AtomicFileOptions& options) override;
    using FileSystem::writeFile;
    int writeAt(const std::string& path, long long offset, const void* data, std::size_t size,
                bool truncate) override;
    std::string writeTarget(const std::string& path) override;
    bool remove(const std::string& path) override;
    bool takesLocks(const std::string& path) override;

private:
    bool inMountedFolder(const std::string& path) const;
    const std::string* heldFile(const std::string& path) const;
    FileSystem& next();

    std::shared_ptr<FileSystem> below_;
    std::string mounted_;
    std::unordered_map<std::string, std::string> files_;
    // Single files held in place of files elsewhere, apart from the mounted folder's.
    std::unordered_map<std::string, std::string> held_;
};
