// Arbitrary bytes as a removed-point file: lookups end and never report a location the file
// does not hold, and a store adds exactly one record (none when the location is there).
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
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint32_t u = 0;
        for (int k = 3; k >= 0; --k) {
            u = u << 8 | static_cast<unsigned char>(bytes[4 * i + k]);
        }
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
    // The file's own locations and their neighbours, in file order and then ascending.
    for (const std::int32_t v : held) {
        check(static_cast<long>(v) - 1);
        check(v);
        check(static_cast<long>(v) + 1);
    }
    for (const std::int32_t v : sorted) {
        check(v);
    }
    for (long n = 0; n < 3000; ++n) {
        check(n);
    }

    long store = 1;
    if (size >= 4) {
        std::uint32_t u = 0;
        std::memcpy(&u, data + size - 4, 4);
        store = static_cast<long>(u % 0x7FFFFFFFu) + 1;
    }
    pts.StoreRemovedPtInSortedFile(store);
    std::vector<std::int32_t> after = wholeRecords(readAll(path));
    const bool present = std::find(held.begin(), held.end(), store) != held.end();
    if (!present) {
        held.push_back(static_cast<std::int32_t>(store));
    }
    std::sort(after.begin(), after.end());
    std::sort(held.begin(), held.end());
    if (after != held) {
        std::abort();
    }
    MemoryFiles::Clear();
    return 0;
}
