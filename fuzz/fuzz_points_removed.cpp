// Arbitrary bytes as a removed-point file: lookups end and never report a location the file
// does not hold, and a store adds exactly one record (none when the location is there),
// leaving the others as they were.
#include "core/base/MemoryFiles.h"
#include "core/dataset/RemovedPoints.h"

#include <algorithm>
#include <climits>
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

std::string readAll(MemoryFiles& files, const std::string& path) {
    const std::string* f = files.find(path);
    return f ? *f : std::string();
}

} // namespace

namespace oracle {

// The set of records a file holds, for the expected answers: built in one pass, where sorting
// a few thousand records cost more than the lookups under test. Its functions stay out of line,
// where the coverage ignore list keeps their comparisons from costing a callback each.
class Held {
public:
    __attribute__((noinline)) explicit Held(const std::vector<std::int32_t>& records) {
        std::size_t slots = 16;
        shift_ = 60;
        while (slots < 2 * records.size()) {
            slots *= 2;
            --shift_;
        }
        mask_ = slots - 1;
        slots_.assign(slots, kEmpty);
        for (const std::int32_t v : records) {
            std::size_t i = slot(v);
            while (slots_[i] != kEmpty && slots_[i] != v) {
                i = (i + 1) & mask_;
            }
            slots_[i] = v;
        }
    }

    __attribute__((noinline)) bool contains(long n) const {
        if (n < INT32_MIN || n > INT32_MAX) {
            return false;
        }
        const auto v = static_cast<std::int64_t>(n);
        for (std::size_t i = slot(static_cast<std::int32_t>(n)); slots_[i] != kEmpty;
             i = (i + 1) & mask_) {
            if (slots_[i] == v) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::int64_t kEmpty = INT64_MIN;

    // Fibonacci hashing: the product's top bits depend on every bit of the record.
    std::size_t slot(std::int32_t v) const {
        return static_cast<std::size_t>((std::uint64_t(std::uint32_t(v)) * 0x9E3779B97F4A7C15ull) >>
                                        shift_);
    }

    int shift_ = 60;
    std::size_t mask_ = 0;
    std::vector<std::int64_t> slots_;
};

} // namespace oracle

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The file lives in memory: every store rewrites it, without the disk.
    static MemoryFiles& files = MemoryFiles::installMounted(kFolder);
    static const std::string path = kFolder + "points.r01";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    files.clear();
    files.open(path) = bytes;
    std::vector<std::int32_t> held = wholeRecords(bytes);
    const oracle::Held holds(held);

    RemovedPoints pts;
    pts.setUp(path);
    const auto check = [&](long n) {
        if (pts.pointRemoved(n) && !holds.contains(n)) {
            std::abort();
        }
    };
    // The file's own locations and their neighbours in file order, and the same locations
    // ascending: all of them in a file of up to 32 records, else 32 spread evenly from a first
    // record that the input's last byte picks, so that over a run every record is asked. Then a
    // run of consecutive questions, as the plot series ask them, long enough to pass many
    // entries of a small file and to cross a few gaps. Questions in file order make the walk
    // read its blocks again, and each lookup in a damaged block is a binary search over the
    // whole block: more questions an input only repeat the same paths and cost inputs.
    const std::size_t step = std::max<std::size_t>(1, (held.size() + 31) / 32);
    const std::size_t first = size > 0 ? data[size - 1] % step : 0;
    std::vector<std::int32_t> asked;
    for (std::size_t i = first; i < held.size(); i += step) {
        const std::int32_t v = held[i];
        check(static_cast<long>(v) - 1);
        check(v);
        check(static_cast<long>(v) + 1);
        asked.push_back(v);
    }
    std::sort(asked.begin(), asked.end());
    for (const std::int32_t v : asked) {
        check(v);
    }
    for (long n = 0; n < 128; ++n) {
        check(n);
    }

    long store = 1;
    if (size >= 4) {
        std::uint32_t u = 0;
        std::memcpy(&u, data + size - 4, 4);
        store = static_cast<long>(u % 0x7FFFFFFFu) + 1;
    }
    pts.storeRemovedPtInSortedFile(store);
    // The records as they were, the new one inserted among them (its place is the class's to
    // choose), or untouched when it was there.
    const std::vector<std::int32_t> after = wholeRecords(readAll(files, path));
    const bool present = holds.contains(store);
    if (present ? after != held : after.size() != held.size() + 1) {
        std::abort();
    }
    if (!present) {
        const auto at = std::mismatch(held.begin(), held.end(), after.begin()).second;
        if (*at != store || !std::equal(at + 1, after.end(), held.begin() + (at - after.begin()))) {
            std::abort();
        }
    }
    files.clear();
    return 0;
}
