#pragma once

#include <cstddef>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

struct AtomicFileOptions;

// Where the readers and writers of the data set's files, the settings files and the simulated
// recorder's pages find their bytes: the disk (DiskFiles), or files held in memory in place of
// a folder or of single files with everything else passed on (MemoryFiles). The one in force
// is services().files. Paths are the disk's paths; only regular files are read.
class FileSystem {
public:
    // Where reading a whole file stopped.
    enum class ReadStep { Done, Open, Status, NotRegular, Read };
    struct WholeRead {
        ReadStep failedAt = ReadStep::Done;
        int error = 0; // errno of the failed call (0 when done or not a regular file)
        bool done() const { return failedAt == ReadStep::Done; }
    };

    virtual ~FileSystem() = default;

    // stat(2) of path, following links; false, with errno set, when there is none to be had.
    // A file in memory is a regular file of mode 0644.
    virtual bool status(const std::string& path, struct stat& st) = 0;
    // access(2) with R_OK / W_OK; a file in memory may be read and written while it exists.
    virtual bool access(const std::string& path, int mode) = 0;
    // The regular file's bytes in place of out's, and (when given) its permission bits. A FIFO
    // neither blocks the open nor is read.
    virtual WholeRead readFile(const std::string& path, std::string& out,
                               mode_t* mode = nullptr) = 0;
    // Up to size bytes from offset of a regular file: the count read, short at the end of the
    // file or at a failed read (error, when given, then holds its errno, else 0); -1 when the
    // file cannot be opened or is not a regular file.
    virtual long long readAt(const std::string& path, long long offset, void* data,
                             std::size_t size, int* error = nullptr) = 0;
    // The first size bytes of a regular file mapped read-only and shared (released with
    // munmap); nullptr when they cannot be. Files in memory are never mapped: their readers
    // copy them, so that they may go while read.
    virtual void* map(const std::string& path, std::size_t size) = 0;
    // Replaces the file whole, never leaving a partial one under its name (AtomicFile on the
    // disk); 0 or errno.
    virtual int writeFile(const std::string& path, const void* data, std::size_t size,
                          const AtomicFileOptions& options) = 0;
    int writeFile(const std::string& path, const std::string& bytes,
                  const AtomicFileOptions& options) {
        return writeFile(path, bytes.data(), bytes.size(), options);
    }
    // Writes size bytes at offset where the file stands, making it (0666 less the umask) when
    // missing; with truncate the file then ends after them. 0 or errno (EINVAL for a path that
    // is not a regular file).
    virtual int writeAt(const std::string& path, long long offset, const void* data,
                        std::size_t size, bool truncate) = 0;
    // The file a whole write of path should replace: the one a symbolic link at path names, else
    // path itself; empty when the link cannot be followed.
    virtual std::string writeTarget(const std::string& path) = 0;
    // True when the file is gone, or was not there.
    virtual bool remove(const std::string& path) = 0;
    // False for files that only this process sees (in memory): they are not locked, and no
    // other process changes them.
    virtual bool takesLocks(const std::string& path) = 0;
};

// The file system in force: services().files, or the disk when none is installed.
FileSystem& fileSystem();
