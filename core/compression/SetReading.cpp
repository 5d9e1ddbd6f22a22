#include "core/compression/SetReading.h"

#include "core/base/Paths.h"
#include "core/base/MemoryFiles.h"

#include <sys/stat.h>

SetReading::SetReading(const std::string& setFile, FileLock::Mode mode) {
    // Locking a name that is no set file would leave a lock file for nothing.
    struct stat st {};
    if (MemoryFiles::inside(setFile) ||
        (::stat(setFile.c_str(), &st) == 0 && S_ISREG(st.st_mode))) {
        lock_ = std::make_unique<FileLock>(setFile, mode);
    }
    expansion_ = expanded_.expandSet(setFile, cause_);
}

// The raw data leave memory before the lock goes.
SetReading::~SetReading() = default;
