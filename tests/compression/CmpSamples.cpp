/*
 * Builds and inspects byte buffers for the compression tests. It makes model raw data from
 * Qn2TestData packed two bytes per sample and seeded pseudo-random bytes, reads and writes whole
 * files in binary, and lists a folder's entry names in sorted order.
 */
#include "tests/compression/CmpSamples.h"

#include "tools/Qn2TestData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

Bytes modelRawFile(double noiseLsb, std::uint32_t seed) {
    Qn2ModelParams p;
    p.noiseLsb = noiseLsb;
    p.seed = seed;
    const auto data = Qn2TestData::makeTestData(p);
    Bytes raw;
    raw.reserve(2 * data.samples.size());
    for (std::uint16_t v : data.samples) {
        // Low byte first, then high: sample 0x1234 gives bytes 0x34, 0x12, so the buffer holds
        // twice as many bytes as there are samples.
        raw.push_back(static_cast<std::uint8_t>(v));
        raw.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return raw;
}

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& v : b) {
        // Only the low 8 bits of each draw are kept, so the same seed and length give the same
        // bytes on every run.
        v = static_cast<std::uint8_t>(gen());
    }
    return b;
}

Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // Sorted because directory iteration order is unspecified, so listings can be compared with
    // fixed expected lists.
    std::sort(names.begin(), names.end());
    return names;
}
