#include "tests/core/codec/CmpSamples.h"

#include "core/testdata/Qn2TestData.h"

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
        raw.push_back(static_cast<std::uint8_t>(v));
        raw.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return raw;
}

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& v : b) {
        v = static_cast<std::uint8_t>(gen());
    }
    return b;
}

Bytes everyCodingPathFile() {
    // Only the engine's raw output: distributions are not the same on every platform.
    std::mt19937 gen(14);
    const auto chance = [&](std::uint32_t oneIn) { return gen() % oneIn == 0; };
    const auto sign = [&] { return gen() % 2 == 0 ? 1 : -1; };
    Bytes raw;
    const auto put = [&](int v) {
        raw.push_back(static_cast<std::uint8_t>(v));
        raw.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    for (int i = 0; i < 288; ++i) {
        put(0x4000 | (i * 37 % 4096)); // settings words
    }
    constexpr int Block = 65536;
    // Previous: steps, some larger than the residual table.
    int level = 2000;
    for (int i = 0; i < Block; ++i) {
        if (chance(64)) {
            level = 1000 + static_cast<int>(gen() % 2000);
        } else if (chance(16)) {
            level += sign();
        }
        put(level);
    }
    // Linear: a triangle wave of changing slopes.
    int slope = 3;
    level = 2000;
    for (int i = 0; i < Block; ++i) {
        if (level + slope < 100 || level + slope > 4000 || chance(500)) {
            slope =
                level < 2000 ? 1 + static_cast<int>(gen() % 5) : -1 - static_cast<int>(gen() % 5);
        }
        level += slope;
        put(level);
    }
    // Words with the high bits set: zstd.
    for (int i = 0; i < Block; ++i) {
        put(0x8000 | (i / 100 % 4096));
    }
    // A level with sparse noise: one step on a level that moves often (the shortest mean),
    // two steps on a level that moves seldom (16), nine steps on a still level (64).
    for (const int spike : {1, 2, 9}) {
        level = 2500;
        for (int i = 0; i < Block; ++i) {
            if ((spike == 1 && chance(40)) || (spike == 2 && chance(500))) {
                level += sign();
            }
            put(level + (chance(spike == 1 ? 6 : spike == 2 ? 16 : 256) ? sign() * spike : 0));
        }
    }
    for (int i = 0; i < 1001; ++i) {
        put(3000 + static_cast<int>(gen() % 3));
    }
    raw.push_back(0xA5);
    return raw;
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
        const std::string name = e.path().filename().string();
        // The lock files that readers and writers of a set leave beside it.
        const bool lockFile =
            name.size() > 5 && name[0] == '.' && name.compare(name.size() - 5, 5, ".lock") == 0;
        if (!lockFile) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}
