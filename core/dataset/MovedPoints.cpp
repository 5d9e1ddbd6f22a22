#include "core/dataset/MovedPoints.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/NumberedError.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace {

// The filter has 16 bits per slot of the cached pages (a clear bit for at least 15 of 16
// locations that are not moved, and none shared by a run of consecutive locations shorter than
// the filter), at most 2^20: a sub-graph with one page of moved points gets a 4 KiB filter,
// not a megabit that every opening would have to clear.
constexpr std::uint32_t MinFilterBits = 1u << 15;
constexpr std::uint32_t MaxFilterBits = 1u << 20;

std::uint32_t filterBitsFor(std::size_t pages) {
    std::uint32_t bits = MinFilterBits;
    while (bits < MaxFilterBits && bits < pages * MovedPoints::SlotsPerPage * 16) {
        bits <<= 1;
    }
    return bits;
}

[[maybe_unused]] std::uint64_t decodeLE(const unsigned char* p, int width) {
    std::uint64_t u = 0;
    for (int i = width - 1; i >= 0; --i) {
        u = u << 8 | p[i];
    }
    return u;
}

void encodeLE(std::uint64_t u, int width, unsigned char* p) {
    for (int i = 0; i < width; ++i) {
        p[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFFu);
    }
}

// True when all len bytes at offset could be read. A FIFO or device is no point file.
bool readWhole(const std::string& path, long long offset, unsigned char* buf, std::size_t len) {
    return fileSystem().readAt(path, offset, buf, len) == static_cast<long long>(len);
}

// Writes all len bytes at offset, creating the file when missing; answers 0 or the errno.
int writeWhole(const std::string& path, long long offset, const unsigned char* buf,
               std::size_t len) {
    return fileSystem().writeAt(path, offset, buf, len, false);
}

// As on Windows, an existing file without write permission is read-only even for the
// superuser.
bool readOnly(const std::string& path) {
    struct stat st {};
    return fileSystem().status(path, st) && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

[[noreturn]] void throwWriteError(long pageNr, const char* which, const std::string& path, int err,
                                  const char* consequence) {
    throw NumberedError(ErrorNumber::FileAccess, ErrorSource::MovedPoints,
                        "Cannot write page " + std::to_string(pageNr) + " of the moved-point " +
                            which + " file " + path + " (" + std::strerror(err) + "); " +
                            consequence);
}

} // namespace

void MovedPoints::setUp(const std::string& locationFile, const std::string& valueFile) {
    locationFile_ = locationFile;
    valueFile_ = valueFile;
    cache_.clear();
    filter_.clear();
    endKnown_ = false;
    struct stat st {};
    noFile_ = !fileSystem().status(locationFile_, st);
    if (noFile_) {
        endKnown_ = true;
        return;
    }
    pageAt(1);
}

bool MovedPoints::readPage(long pageNr, Page& page) const {
    static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559,
                  "value pages hold IEEE doubles");
    std::array<unsigned char, ValuePageBytes> bytes;
    if (!readWhole(locationFile_, static_cast<long long>(pageNr - 1) * LocationPageBytes,
                   bytes.data(), LocationPageBytes)) {
        return false;
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(page.locations.data(), bytes.data(), LocationPageBytes);
#else
    for (int i = 0; i < SlotsPerPage; ++i) {
        const auto u = static_cast<std::uint32_t>(decodeLE(bytes.data() + 4 * i, 4));
        std::memcpy(&page.locations[i], &u, 4);
    }
#endif
    if (!readWhole(valueFile_, static_cast<long long>(pageNr - 1) * ValuePageBytes, bytes.data(),
                   ValuePageBytes)) {
        return false;
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(page.values.data(), bytes.data(), ValuePageBytes);
#else
    for (int i = 0; i < SlotsPerPage; ++i) {
        const std::uint64_t u = decodeLE(bytes.data() + 8 * i, 8);
        std::memcpy(&page.values[i], &u, 8);
    }
#endif
    return true;
}

const MovedPoints::Page* MovedPoints::pageAt(long pageNr) {
    if (pageNr <= static_cast<long>(cache_.size())) {
        return cache_[pageNr - 1].get();
    }
    // Pages enter the cache in order, so only the page after the cached ones is ever asked for.
    if (endKnown_ || pageNr != static_cast<long>(cache_.size()) + 1) {
        return nullptr;
    }
    auto page = std::make_unique<Page>();
    if (!readPage(pageNr, *page)) {
        endKnown_ = true;
        return nullptr;
    }
    addToCache(std::move(page));
    return cache_.back().get();
}

void MovedPoints::addToCache(std::unique_ptr<Page> page) {
    cache_.push_back(std::move(page));
    if (filter_.size() * 64 != filterBitsFor(cache_.size())) {
        // A larger filter: every cached location is marked again.
        filter_.assign(filterBitsFor(cache_.size()) / 64, 0);
        for (const auto& cached : cache_) {
            markPage(*cached);
        }
        return;
    }
    markPage(*cache_.back());
}

// Empty slots mark the bit of location 0 too: the filter stays a superset of the locations held,
// and the loop needs no test per slot.
void MovedPoints::markPage(const Page& page) {
    for (const std::int32_t loc : page.locations) {
        markInFilter(loc);
    }
}

void MovedPoints::markInFilter(std::int32_t location) {
    const auto mask = static_cast<std::uint32_t>(filter_.size() * 64 - 1);
    const std::uint32_t bit = static_cast<std::uint32_t>(location) & mask;
    filter_[bit / 64] |= std::uint64_t(1) << (bit % 64);
}

inline bool MovedPoints::maybeInFilter(std::int32_t location) const {
    if (filter_.empty()) {
        return false;
    }
    const auto mask = static_cast<std::uint32_t>(filter_.size() * 64 - 1);
    const std::uint32_t bit = static_cast<std::uint32_t>(location) & mask;
    return (filter_[bit / 64] >> (bit % 64)) & 1u;
}

void MovedPoints::check4MovedPt(long location, bool& moved, double& newValue) {
    moved = false;
    if (noFile_ || location < 1 || location > std::numeric_limits<std::int32_t>::max()) {
        return;
    }
    const auto n = static_cast<std::int32_t>(location);
    if (endKnown_ && !maybeInFilter(n)) {
        return;
    }
    searchPages(n, moved, newValue);
}

// Kept out of check4MovedPt, which most questions leave at the filter.
__attribute__((noinline)) void MovedPoints::searchPages(std::int32_t n, bool& moved,
                                                        double& newValue) {
    const int slot = n % SlotsPerPage;
    // Each step reaches one page further; the search ends at the first unreadable page.
    for (long p = 1;; ++p) {
        const Page* page = pageAt(p);
        if (!page || page->locations[slot] == 0) {
            return;
        }
        if (page->locations[slot] == n) {
            moved = true;
            newValue = page->values[slot];
            return;
        }
    }
}

void MovedPoints::storeMovedPtInFile(long location, double newValue, bool& alreadyMoved) {
    alreadyMoved = false;
    if (location < 1 || location > std::numeric_limits<std::int32_t>::max()) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::MovedPoints,
                            "Location " + std::to_string(location) +
                                " cannot be stored as a moved point (locations run from 1 to " +
                                std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
    }
    if (locationFile_.empty() || valueFile_.empty()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::MovedPoints,
                            "No moved-point files have been set up");
    }
    for (const std::string* path : {&valueFile_, &locationFile_}) {
        if (readOnly(*path)) {
            throw NumberedError(ErrorNumber::FileAccess, ErrorSource::MovedPoints,
                                "The moved-point file " + *path +
                                    " is read-only; the point was not moved");
        }
    }
    const auto n = static_cast<std::int32_t>(location);
    const int slot = n % SlotsPerPage;
    long p = 1;
    const Page* found = nullptr;
    for (;; ++p) {
        found = pageAt(p);
        if (!found || found->locations[slot] == 0) {
            break;
        }
        if (found->locations[slot] == n) {
            alreadyMoved = true;
            break;
        }
    }
    auto updated = found ? std::make_unique<Page>(*found) : std::make_unique<Page>();
    updated->locations[slot] = n;
    updated->values[slot] = newValue;

    std::array<unsigned char, ValuePageBytes> values;
    std::array<unsigned char, LocationPageBytes> locations;
    for (int i = 0; i < SlotsPerPage; ++i) {
        std::uint64_t u;
        std::memcpy(&u, &updated->values[i], 8);
        encodeLE(u, 8, values.data() + 8 * i);
        std::uint32_t l;
        std::memcpy(&l, &updated->locations[i], 4);
        encodeLE(l, 4, locations.data() + 4 * i);
    }
    const long long valueOffset = static_cast<long long>(p - 1) * ValuePageBytes;
    const long long locationOffset = static_cast<long long>(p - 1) * LocationPageBytes;
    // The value first: a value without its location is never looked at.
    if (const int err = writeWhole(valueFile_, valueOffset, values.data(), ValuePageBytes)) {
        throwWriteError(p, "value", valueFile_, err, "the point was not moved");
    }
    if (const int err =
            writeWhole(locationFile_, locationOffset, locations.data(), LocationPageBytes)) {
        if (found) {
            // Put the old values back, so that a point moved before keeps its old value.
            std::array<unsigned char, ValuePageBytes> old;
            for (int i = 0; i < SlotsPerPage; ++i) {
                std::uint64_t u;
                std::memcpy(&u, &found->values[i], 8);
                encodeLE(u, 8, old.data() + 8 * i);
            }
            writeWhole(valueFile_, valueOffset, old.data(), ValuePageBytes);
        }
        // What is on disk from this page on is no longer certain: read it again when asked.
        cache_.resize(static_cast<std::size_t>(p - 1));
        endKnown_ = false;
        throwWriteError(p, "location", locationFile_, err, "the point was not moved");
    }
    if (p <= static_cast<long>(cache_.size())) {
        *cache_[p - 1] = *updated;
        markInFilter(n);
    } else {
        addToCache(std::move(updated));
        endKnown_ = false;
    }
    noFile_ = false;
}

long MovedPoints::count() {
    if (noFile_) {
        return 0;
    }
    long n = 0;
    for (long p = 1;; ++p) {
        const Page* page = pageAt(p);
        if (!page) {
            return n;
        }
        for (const std::int32_t loc : page->locations) {
            n += loc > 0 ? 1 : 0;
        }
    }
}
