#pragma once

#include <string>

// An advisory lock (flock) on a file that several processes read and change: the set file and,
// under it, the data set's point files and data file. It is held on a hidden lock file beside
// the file ("." + name + ".lock"), which is never removed, because the file itself is replaced
// by a rename at each write; where no lock file can be made or opened (a folder that cannot be
// written) the file itself is locked. Writers take it exclusively and readers shared, so a
// reader never sees a state that an edit in another process is halfway through. Within one
// process the lock is reentrant: an edit that holds it may call writers that take it again,
// and an exclusive lock taken inside a shared one turns the lock exclusive until it ends (the
// change is not atomic: the point files are read again under the exclusive lock). Files that
// take no locks (FileSystem::takesLocks: those in memory) are not locked.
class FileLock {
public:
    enum class Mode { Exclusive, Shared };

    // Blocks until the lock is held; when it cannot be had at all (no file to lock) the
    // object holds nothing and the caller goes on unlocked, as before.
    explicit FileLock(const std::string& filePath, Mode mode = Mode::Exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return !key_.empty(); }
    // The lock file's name for a file.
    static std::string lockFileName(const std::string& filePath);

private:
    std::string key_;
    Mode mode_;
};
