// The hot paths of the raw data: opening a QN2 raw file, converting one channel to distances
// through a lookup table, and ordering the recorder's ring into the file.
#include "core/rawdata/RawSampleReader.h"
#include "core/rawdata/RawDataOrder.h"
#include "core/rawdata/RawFileSettings.h"
#include "core/base/SetFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// 1,048,576 words of 2 bytes each, so the raw file is 2 MiB; the same count scales the bytes and
// items reported by the benchmarks below.
constexpr long kSamples = 1048576;

// A set file and a 2 MiB QN2 raw file in a fresh temporary folder, removed at exit.
struct Qn2Files {
    // The set file is written before the raw file and read by setUp only after both exist; its
    // lines end in CRLF and declare a single channel.
    Qn2Files() {
        folder = std::filesystem::temp_directory_path() /
                 ("qn2bench_rawdata_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        setPath = (folder / "test.qn2").string();
        rawPath = (folder / "test.raw").string();
        std::ofstream(setPath, std::ios::binary) << "[settings]\r\nNrChannels=1\r\n";
        std::vector<std::uint16_t> words(kSamples);
        // The mask keeps each word within 12 bits; for example i = 2560 gives 4095 - 10 + (2560 ×
        // 7919) % 5 = 4085, and the last word, i = 1048575, gives 0.
        for (long i = 0; i < kSamples; ++i) {
            // A falling probe voltage with some converter noise.
            words[static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>((4095 - i / 256 + (i * 7919) % 5) & 0x0FFF);
        }
        // The words go out in host byte order, two bytes each, as one block.
        std::ofstream(rawPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(words.data()),
                   static_cast<std::streamsize>(words.size() * 2));
        set.setUp(setPath);
    }
    // The error_code form of remove_all keeps a failed removal at exit from throwing.
    ~Qn2Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::string setPath;
    std::string rawPath;
    SetFile set;
};

// A function-local static, so the files are made once, on the first benchmark that needs them, and
// removed when the program ends.
Qn2Files& files() {
    static Qn2Files f;
    return f;
}

// Maps a raw value v to a distance of 25 × (4095 - v) / 4095: v = 0 gives 25, v = 2048 gives about
// 12.497, v = 4095 gives 0.
std::vector<double> makeTable() {
    std::vector<double> table(4096);
    for (std::size_t v = 0; v < table.size(); ++v) {
        table[v] = 25.0 * (4095.0 - static_cast<double>(v)) / 4095.0;
    }
    return table;
}

// A new reader in each iteration, so the time is that of opening and reading the whole file; the
// bytes reported per iteration are the file's 2 MiB.
void BM_OpenQn2RawFile(benchmark::State& state) {
    Qn2Files& f = files();
    RawFileSettings rfs;
    for (auto _ : state) {
        RawSampleReader reader;
        benchmark::DoNotOptimize(reader.initMapFileAndRead(f.set, f.rawPath, 1, rfs, true));
    }
    state.SetBytesProcessed(state.iterations() * kSamples * 2);
}
BENCHMARK(BM_OpenQn2RawFile)->Unit(benchmark::kMillisecond);

// One read per sample, as a plot series does; the table guards against values above 4095.
void BM_ConvertChannelPerSample(benchmark::State& state) {
    Qn2Files& f = files();
    RawFileSettings rfs;
    RawSampleReader reader;
    reader.initMapFileAndRead(f.set, f.rawPath, 1, rfs, true);
    const std::vector<double> table = makeTable();
    // Index 4095, the largest valid one; the min below clamps every sample to it.
    const std::size_t top = table.size() - 1;
    std::vector<double> distances(static_cast<std::size_t>(kSamples));
    for (auto _ : state) {
        // The setup is repeated in each iteration before the 1-based reads; sample n lands at
        // index n - 1.
        reader.setupGetInteger(1);
        for (long n = 1; n <= kSamples; ++n) {
            const std::size_t v = reader.getNthIntAfterSetup(n);
            distances[static_cast<std::size_t>(n - 1)] = table[std::min(v, top)];
        }
        // DoNotOptimize and ClobberMemory keep the stores into distances from being dropped.
        benchmark::DoNotOptimize(distances.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ConvertChannelPerSample)->Unit(benchmark::kMillisecond);

// The bulk form: copy the channel once, then look up.
void BM_ConvertChannelBulk(benchmark::State& state) {
    Qn2Files& f = files();
    RawFileSettings rfs;
    RawSampleReader reader;
    reader.initMapFileAndRead(f.set, f.rawPath, 1, rfs, true);
    const std::vector<double> table = makeTable();
    const std::size_t top = table.size() - 1;
    // Both buffers are allocated outside the timed loop, so only the copy and the lookups are
    // measured.
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kSamples));
    std::vector<double> distances(static_cast<std::size_t>(kSamples));
    for (auto _ : state) {
        reader.setupGetInteger(1);
        reader.copyChannelSamples(1, kSamples, samples.data());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            distances[i] = table[std::min<std::size_t>(samples[i], top)];
        }
        benchmark::DoNotOptimize(distances.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ConvertChannelBulk)->Unit(benchmark::kMillisecond);

void BM_RingToFile(benchmark::State& state) {
    // Each ring word is a 12-bit counter shifted left by two; for example k = 4097 gives (4097 &
    // 0x0FFF) << 2 = 4.
    std::vector<std::uint16_t> ring(static_cast<std::size_t>(RawDataOrder::RingWords));
    for (std::size_t k = 0; k < ring.size(); ++k) {
        ring[k] = static_cast<std::uint16_t>((k & 0x0FFF) << 2);
    }
    std::vector<std::uint16_t> file(ring.size());
    for (auto _ : state) {
        RawDataOrder::ringToFile(ring.data(), 100, 262143, file.data());
        benchmark::DoNotOptimize(file.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * RawDataOrder::RingWords);
}
BENCHMARK(BM_RingToFile)->Unit(benchmark::kMillisecond);

} // namespace
