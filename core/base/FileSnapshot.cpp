#include "core/base/FileSnapshot.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/NumberedError.h"

#include <cerrno>
#include <cstring>

namespace {

// 0 when read, ENOENT when missing, EINVAL when not a regular file, else the errno.
int readAll(const std::string& path, std::string& out) {
    const FileSystem::WholeRead read = fileSystem().readFile(path, out);
    switch (read.failedAt) {
    case FileSystem::ReadStep::Done:
        return 0;
    case FileSystem::ReadStep::Status:
    case FileSystem::ReadStep::NotRegular:
        return EINVAL;
    case FileSystem::ReadStep::Open:
    case FileSystem::ReadStep::Read:
        break;
    }
    return read.error;
}

} // namespace

FileSnapshot::FileSnapshot(const std::string& path) : path_(path) {
    const int err = readAll(path, bytes_);
    if (err != 0 && err != ENOENT) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::FileSnapshot,
                            "Cannot read " + path + " (" + std::strerror(err) + ")");
    }
    existed_ = err == 0;
}

bool FileSnapshot::changed() const {
    std::string now;
    const int err = readAll(path_, now);
    if (err == ENOENT) {
        return existed_;
    }
    return !existed_ || err != 0 || now != bytes_;
}

bool FileSnapshot::restore() const {
    FileSystem& files = fileSystem();
    if (!existed_) {
        return files.remove(path_);
    }
    if (!changed()) {
        return true;
    }
    // In place: the old bytes are rarely more than the file holds now, so this needs no room
    // on a disk that is full, where a temporary copy would.
    return files.writeAt(path_, 0, bytes_.data(), bytes_.size(), true) == 0;
}
