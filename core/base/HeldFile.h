#pragma once

#include <memory>
#include <string>

class FileSystem;
class MemoryFiles;

// One file served from memory in place of the one at its path while the object lives, for
// every reader that goes through the file system in force (services().files): the object puts
// a file system holding it over the one it finds, and takes it away again. A set of services
// copied meanwhile keeps that file system, but no longer the file.
class HeldFile {
public:
    HeldFile(std::string path, std::string bytes);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    std::string path_;
    std::shared_ptr<FileSystem> below_;
    std::shared_ptr<MemoryFiles> files_;
};
