#pragma once

#include <string>

// An advisory lock (flock) on a file that several processes change by reading it whole and
// writing it back: the set file and, under it, the data set's point files. It is held on a
// hidden lock file beside the file ("." + name + ".lock"), which is never removed, because the
// file itself is replaced by a rename at each write; where no lock file can be made (a folder
// that cannot be written) the file itself is locked. Writers in other processes wait for the
// lock instead of losing each other's updates. Within one process the lock is reentrant: an
// edit that holds it may call writers that take it again. Files held in memory
// (MemoryFiles) are not locked.
class FileLock {
public:
    // Blocks until the lock is held; when it cannot be had at all (no file to lock) the
    // object holds nothing and the caller goes on unlocked, as before.
    explicit FileLock(const std::string& filePath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool bHeld() const { return !key_.empty(); }
    // The lock file's name for a file.
    static std::string sLockFileName(const std::string& filePath);

private:
    std::string key_;
};
