// Arbitrary bytes as a removed-point file: lookups end and never report a location the file
// does not hold, and a store adds exactly one record (none when the location is there),
// leaving the others as they were.
#include "dataset/clasRemovedPts.h"
#include "settings/MemoryFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kFolder = "/qn2-fuzz-memory/";

std::vector<std::int32_t> wholeRecords(const std::string& bytes) {
    std::vector<std::int32_t> out(bytes.size() / 4);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < out.size(); ++i, b += 4) {
        const std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                                std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        std::memcpy(&out[i], &u, 4);
    }
    return out;
}

std::string readAll(const std::string& path) {
    const std::string* f = MemoryFiles::Find(path);
    return f ? *f : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The file lives in memory: every store rewrites it, without the disk.
    static const bool mounted = [] {
        MemoryFiles::Mount(kFolder);
        return true;
    }();
    (void)mounted;
    static const std::string path = kFolder + "points.r01";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MemoryFiles::Clear();
    MemoryFiles::Open(path) = bytes;
    std::vector<std::int32_t> held = wholeRecords(bytes);
    std::vector<std::int32_t> sorted = held;
    std::sort(sorted.begin(), sorted.end());

    clasRemovedPts pts;
    pts.Setup(path);
    const auto check = [&](long n) {
        if (pts.bPointRemoved(n) && !std::binary_search(sorted.begin(), sorted.end(), n)) {
            std::abort();
        }
    };
    // The file's own locations and their neighbours, in file order and then ascending: all of
    // them in a file of up to 256 records, else 256 spread evenly over the file (each lookup in
    // a damaged file is a binary search over a whole block, and a file of three blocks asked
    // everything took a millisecond an input).
    const std::size_t step = (held.size() + 255) / 256;
    for (std::size_t i = 0; i < held.size(); i += step) {
        const std::int32_t v = held[i];
        check(static_cast<long>(v) - 1);
        check(v);
        check(static_cast<long>(v) + 1);
    }
    for (std::size_t i = 0; i < sorted.size(); i += step) {
        check(sorted[i]);
    }
    // A run of consecutive questions, as the plot series ask them: long enough to pass many
    // entries of a small file and to cross a few gaps, short enough not to cost more than the
    // file's own lookups (it was 0 to 3,000: three quarters of the work of a typical input).
    for (long n = 0; n < 512; ++n) {
        check(n);
    }

    long store = 1;
    if (size >= 4) {
        std::uint32_t u = 0;
        std::memcpy(&u, data + size - 4, 4);
        store = static_cast<long>(u % 0x7FFFFFFFu) + 1;
    }
    pts.StoreRemovedPtInSortedFile(store);
    // The records as they were, the new one inserted among them (its place is the class's to
    // choose), or untouched when it was there.
    const std::vector<std::int32_t> after = wholeRecords(readAll(path));
    const bool present = std::binary_search(sorted.begin(), sorted.end(), store);
    if (present ? after != held : after.size() != held.size() + 1) {
        std::abort();
    }
    if (!present) {
        const auto at = std::mismatch(held.begin(), held.end(), after.begin()).second;
        if (*at != store || !std::equal(at + 1, after.end(), held.begin() + (at - after.begin()))) {
            std::abort();
        }
    }
    MemoryFiles::Clear();
    return 0;
}
