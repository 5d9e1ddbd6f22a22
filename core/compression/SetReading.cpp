#include "core/compression/SetReading.h"

#include "core/base/FileSystem.h"

#include <sys/stat.h>

SetReading::SetReading(const std::string& setFile, FileLock::Mode mode) {
    // Locking a name that is no set file would leave a lock file for nothing.
    struct stat st {};
    if (fileSystem().status(setFile, st) && S_ISREG(st.st_mode)) {
        lock_ = std::make_unique<FileLock>(setFile, mode);
    }
    expansion_ = expanded_.expandSet(setFile, cause_);
}

// The raw data leave memory before the lock goes.
SetReading::~SetReading() = default;
