// Arbitrary bytes split into a moved-point location file and value file: a location reported
// as moved is in its slot of a location page, and a stored point is found again, by the
// object that stored it and by a fresh one reading the files.
#include "core/base/MemoryFiles.h"
#include "core/dataset/MovedPoints.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string kFolder = "/qn2-fuzz-memory/";

bool inSomeSlot(const std::string& locations, long n) {
    const std::size_t slot = static_cast<std::size_t>(n % MovedPoints::SlotsPerPage);
    for (std::size_t at = slot * 4; at + 4 <= locations.size();
         at += MovedPoints::LocationPageBytes) {
        std::uint32_t u = 0;
        for (int k = 3; k >= 0; --k) {
            u = u << 8 | static_cast<unsigned char>(locations[at + k]);
        }
        if (u == static_cast<std::uint32_t>(n)) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The files live in memory: the reader and writer are the same, without the disk.
    static MemoryFiles& files = MemoryFiles::installMounted(kFolder);
    static const std::string stem = kFolder + "points";
    static const std::string ml = stem + ".ml01";
    static const std::string mv = stem + ".mv01";
    if (size < 2) {
        return 0;
    }
    // The first two bytes say where the location file ends; an odd value leaves it missing.
    const std::size_t split = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % (size - 1);
    const std::string locations(reinterpret_cast<const char*>(data) + 2, split);
    const std::string values(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);
    files.clear();
    if (data[0] % 2 == 0) {
        files.open(ml) = locations;
    }
    files.open(mv) = values;

    MovedPoints pts;
    pts.setUp(ml, mv);
    // Each word of the location file as a location and its place as another: every word of a
    // file of up to 256 words, else 256 spread evenly over the file from a first word that the
    // input's last byte picks, so that over a run every word is asked (two pages are 4,096
    // words: more questions an input only repeat the same paths and cost inputs).
    const std::size_t words = locations.size() / 4;
    const std::size_t stride = std::max<std::size_t>(1, (words + 255) / 256);
    const std::size_t step = 4 * stride;
    for (std::size_t at = 4 * (data[size - 1] % stride); at + 4 <= locations.size(); at += step) {
        std::uint32_t u = 0;
        std::memcpy(&u, locations.data() + at, 4);
        for (const long n : {static_cast<long>(static_cast<std::int32_t>(u)), long(at / 4)}) {
            bool moved = false;
            double v = 0;
            pts.check4MovedPt(n, moved, v);
            if (moved && (data[0] % 2 != 0 || !inSomeSlot(locations, n))) {
                std::abort();
            }
        }
    }

    std::uint32_t u = 0;
    std::memcpy(&u, data + size - 2, 2);
    const long n = static_cast<long>(u) * 37 + 1;
    const double stored = static_cast<double>(size) / 3.0;
    bool already = false;
    pts.storeMovedPtInFile(n, stored, already);
    MovedPoints fresh;
    fresh.setUp(ml, mv);
    for (MovedPoints* p : {&pts, &fresh}) {
        bool moved = false;
        double v = 0;
        p->check4MovedPt(n, moved, v);
        if (!moved || v != stored) {
            std::abort();
        }
    }
    files.clear();
    return 0;
}
