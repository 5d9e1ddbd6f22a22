/*
 * Declares the disk-backed FileSystem. Each override carries out one FileSystem operation on real
 * disk files, for the readers and writers that go through the file system in force.
 */
#pragma once

#include "core/base/FileSystem.h"

// The files on the disk, through the system's calls, each retried when a signal interrupts it.
class DiskFiles final : public FileSystem {
public:
    bool status(const std::string& path, struct stat& st) override;
    bool access(const std::string& path, int mode) override;
    WholeRead readFile(const std::string& path, std::string& out, mode_t* mode) override;
    long long readAt(const std::string& path, long long offset, void* data, std::size_t size,
                     int* error) override;
    void* map(const std::string& path, std::size_t size) override;
    // Without the using-declaration below, this override would hide the base class's std::string
    // overload of writeFile.
    int writeFile(const std::string& path, const void* data, std::size_t size,
                  const AtomicFileOptions& options) override;
    using FileSystem::writeFile;
    int writeAt(const std::string& path, long long offset, const void* data, std::size_t size,
                bool truncate) override;
    std::string writeTarget(const std::string& path) override;
    bool remove(const std::string& path) override;
    bool takesLocks(const std::string& path) override;
};
