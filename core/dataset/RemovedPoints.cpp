#include "core/dataset/RemovedPoints.h"

#include "core/base/AtomicFile.h"
#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/NumberedError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/stat.h>

namespace {

std::int32_t decode(const unsigned char* p) {
    const std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                            std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

void encode(std::int32_t v, char* p) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<char>((u >> (8 * i)) & 0xFFu);
    }
}

[[noreturn]] void throwFileError(const std::string& what, const std::string& path, int err) {
    throw NumberedError(ErrorNumber::FileAccess, ErrorSource::RemovedPoints,
                        what + " the removed-point file " + path + " (" + std::strerror(err) + ")");
}

// The whole file; false when it does not exist. Throws when it exists but cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes, mode_t& mode) {
    // A FIFO in the file's place must not hang the open.
    const FileSystem::WholeRead read = fileSystem().readFile(path, bytes, &mode);
    switch (read.failedAt) {
    case FileSystem::ReadStep::Done:
        return true;
    case FileSystem::ReadStep::Open:
        if (read.error == ENOENT) {
            return false;
        }
        throwFileError("Cannot open", path, read.error);
    case FileSystem::ReadStep::NotRegular:
        throwFileError("Cannot read", path, EISDIR);
    case FileSystem::ReadStep::Status:
    case FileSystem::ReadStep::Read:
        break;
    }
    throwFileError("Cannot read", path, read.error);
}

// Replaces the file by a new one holding bytes: a temporary file in the same folder, flushed,
// then renamed over the old name, so that the old file stays whole until the new one is.
void replaceFile(const std::string& path, const std::string& bytes, bool keepMode, mode_t mode) {
    AtomicFileOptions options;
    if (keepMode) {
        options.mode = mode;
    }
    if (const int err = fileSystem().writeFile(path, bytes, options); err != 0) {
        throwFileError("Cannot write", path, err);
    }
}

} // namespace

void RemovedPoints::setUp(const std::string& fileName) {
    fileName_ = fileName;
    loadState();
}

void RemovedPoints::loadState() {
    loaded_ = true;
    fileMissing_ = false;
    nrBlocks_ = 0;
    curBlock_ = 1;
    prevBlockLast_ = 0;
    block_.fill(0);
    blockInOrder_ = true;
    nrUsed_ = 0;
    finger_ = 0;
    struct stat st {};
    if (fileName_.empty() || !fileSystem().status(fileName_, st) || !S_ISREG(st.st_mode)) {
        fileMissing_ = true;
        return;
    }
    // A trailing partial record is no location.
    recordBytes_ = static_cast<long long>(st.st_size) / 4 * 4;
    if (recordBytes_ == 0) {
        return;
    }
    nrBlocks_ = static_cast<long>(recordBytes_ / BlockBytes + 1);
    loadFirstBlock();
}

void RemovedPoints::loadFirstBlock() {
    prevBlockLast_ = 0;
    readBlock(1);
}

void RemovedPoints::loadNextBlock() {
    prevBlockLast_ = block_[LocationsPerBlock - 1];
    readBlock(curBlock_ + 1);
}

void RemovedPoints::readBlock(long blockNr) {
    curBlock_ = blockNr;
    unsigned char bytes[BlockBytes] = {};
    const long long offset = static_cast<long long>(blockNr - 1) * BlockBytes;
    const long long want = std::max(0LL, std::min<long long>(BlockBytes, recordBytes_ - offset));
    std::size_t got = 0;
    if (want > 0) {
        const long long read =
            fileSystem().readAt(fileName_, offset, bytes, static_cast<std::size_t>(want));
        got = read > 0 ? static_cast<std::size_t>(read) : 0;
    }
    // Whatever could not be read counts as empty entries.
    got = got / 4 * 4;
    std::memset(bytes + got, 0, BlockBytes - got);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(block_.data(), bytes, BlockBytes);
#else
    for (int i = 0; i < LocationsPerBlock; ++i) {
        block_[i] = decode(bytes + 4 * i);
    }
#endif
    nrUsed_ = static_cast<int>(std::find(block_.begin(), block_.end(), 0) - block_.begin());
    blockInOrder_ =
        std::adjacent_find(block_.begin(), block_.begin() + nrUsed_,
                           [](std::int32_t a, std::int32_t b) { return a >= b; }) ==
            block_.begin() + nrUsed_ &&
        std::all_of(block_.begin() + nrUsed_, block_.end(), [](std::int32_t v) { return v == 0; });
    finger_ = 0;
}

bool RemovedPoints::pointRemoved(long location) {
    if (location < 1 || location > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    const auto n = static_cast<std::int32_t>(location);
    // Between two entries of the current block (as is the next question after most): the block
    // is the one to search, and the entry above is the answer.
    if (blockInOrder_ && finger_ > 0 && finger_ < nrUsed_ && block_[finger_ - 1] < n &&
        n <= block_[finger_]) {
        return block_[finger_] == n;
    }
    return locate(n);
}

__attribute__((noinline)) bool RemovedPoints::locate(std::int32_t n) {
    if (!loaded_) {
        loadState();
    }
    if (fileMissing_ || nrBlocks_ == 0) {
        return false;
    }
    if (nrBlocks_ == 1) {
        return searchBlock(n);
    }
    // An empty block (a file of whole blocks ends with one) starts after every location, as
    // an empty entry is larger than every location; taken as 0 it would hide the earlier
    // blocks once the walk had reached it.
    const bool beforeFirst = block_[0] == 0 || n < block_[0];
    const std::int32_t last = block_[LocationsPerBlock - 1];
    if ((curBlock_ == nrBlocks_ && last != 0 && last < n) || (beforeFirst && prevBlockLast_ < n)) {
        return false;
    }
    if (beforeFirst || (last != 0 && last < n)) {
        // A location past the current block lies past the blocks before it too, so the walk
        // goes on from here; only a location before the block starts again from block 1.
        if (beforeFirst && curBlock_ != 1) {
            loadFirstBlock();
        }
        // Every step loads the next block, so the walk ends after at most nrBlocks_ loads
        // whatever the file holds.
        while (block_[LocationsPerBlock - 1] != 0 && block_[LocationsPerBlock - 1] < n) {
            if (curBlock_ >= nrBlocks_) {
                return false;
            }
            loadNextBlock();
        }
        if (block_[0] == 0 || n < block_[0]) {
            return false;
        }
    }
    return searchBlock(n);
}

bool RemovedPoints::searchBlock(std::int32_t n) {
    if (blockInOrder_) {
        // Consecutive questions mostly land where the previous one did, or one entry on.
        const auto inGap = [this, n](int f) {
            return (f == nrUsed_ || n <= block_[f]) && (f == 0 || block_[f - 1] < n);
        };
        if (!inGap(finger_)) {
            if (finger_ < nrUsed_ && inGap(finger_ + 1)) {
                ++finger_;
            } else {
                finger_ = static_cast<int>(
                    std::lower_bound(block_.begin(), block_.begin() + nrUsed_, n) - block_.begin());
            }
        }
        return finger_ < nrUsed_ && block_[finger_] == n;
    }
    // Damaged block: plain binary search over all slots, an empty entry counting as larger
    // than every location.
    const auto key = [](std::int32_t v) {
        return v == 0 ? std::numeric_limits<std::int64_t>::max() : std::int64_t(v);
    };
    int lo = 0;
    int hi = LocationsPerBlock;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (key(block_[mid]) < n) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < LocationsPerBlock && block_[lo] == n;
}

void RemovedPoints::storeRemovedPtInSortedFile(long location) {
    if (location < 1 || location > std::numeric_limits<std::int32_t>::max()) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::RemovedPoints,
                            "Location " + std::to_string(location) +
                                " cannot be stored as a removed point (locations run from 1 to " +
                                std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
    }
    if (fileName_.empty()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::RemovedPoints,
                            "No removed-point file has been set up");
    }
    const auto n = static_cast<std::int32_t>(location);
    std::string old;
    mode_t mode = 0;
    const bool exists = readWholeFile(fileName_, old, mode);
    // As on Windows, a file without write permission is read-only even for the superuser.
    if (exists && (mode & 0222) == 0) {
        throwFileError("Cannot write", fileName_, EACCES);
    }
    const std::size_t records = old.size() / 4;
    const auto* bytes = reinterpret_cast<const unsigned char*>(old.data());
    for (std::size_t i = 0; i < records; ++i) {
        if (decode(bytes + 4 * i) == n) {
            loadState();
            return;
        }
    }
    // The new location goes after the last record below it, as shifting the larger records up
    // one by one from the end would place it.
    std::size_t pos = records;
    while (pos > 0 && decode(bytes + 4 * (pos - 1)) >= n) {
        --pos;
    }
    std::string updated;
    updated.reserve(records * 4 + 4);
    updated.append(old, 0, pos * 4);
    char rec[4];
    encode(n, rec);
    updated.append(rec, 4);
    updated.append(old, pos * 4, (records - pos) * 4);
    replaceFile(fileName_, updated, exists, mode);
    loadState();
}

long RemovedPoints::count() const {
    std::string bytes;
    mode_t mode = 0;
    try {
        if (fileName_.empty() || !readWholeFile(fileName_, bytes, mode)) {
            return 0;
        }
    } catch (const NumberedError&) {
        return 0;
    }
    long n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        n += decode(p + i) > 0 ? 1 : 0;
    }
    return n;
}
