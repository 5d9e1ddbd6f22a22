// Removed and moved points asked about every location of a recording in ascending order, as the
// plot series ask them, and the cost of one store.
#include "core/dataset/MovedPoints.h"
#include "core/dataset/RemovedPoints.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include <unistd.h>

namespace {

// Queries cover locations 1 to 1,048,576, and 10,000 distinct ones among them are stored.
constexpr long Locations = 1048576;
constexpr int StoredPoints = 10000;

// The process id and the suffix keep the files of parallel runs and of different benchmarks apart.
std::string benchFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("qn2bench_points_" + std::to_string(::getpid()) + name))
        .string();
}

// Seed 1 makes the set identical on every run. Because the set drops duplicates, drawing continues
// until exactly StoredPoints distinct locations exist, and they iterate in ascending order.
std::set<std::int32_t> somePoints() {
    std::mt19937 rng(1);
    std::uniform_int_distribution<std::int32_t> pick(1, Locations);
    std::set<std::int32_t> points;
    while (points.size() < StoredPoints) {
        points.insert(pick(rng));
    }
    return points;
}

// Each location is written as a 4-byte little-endian unsigned record, in ascending order; for
// example, 258 becomes the bytes 02 01 00 00.
std::string writeRemovedFile() {
    const std::string path = benchFile(".r01");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::int32_t n : somePoints()) {
        const auto u = static_cast<std::uint32_t>(n);
        const char rec[4] = {char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF),
                             char(u >> 24 & 0xFF)};
        out.write(rec, 4);
    }
    return path;
}

void BM_RemovedAscending(benchmark::State& state) {
    const std::string path = writeRemovedFile();
    RemovedPoints pts;
    pts.setUp(path);
    for (auto _ : state) {
        long found = 0;
        for (long n = 1; n <= Locations; ++n) {
            // Queries go in ascending order, as the plot series make them; a total other than
            // StoredPoints marks the run as failed.
            found += pts.pointRemoved(n);
        }
        benchmark::DoNotOptimize(found);
        if (found != StoredPoints) {
            state.SkipWithError("wrong count");
        }
    }
    state.SetItemsProcessed(state.iterations() * Locations);
    std::filesystem::remove(path);
}
BENCHMARK(BM_RemovedAscending)->Unit(benchmark::kMillisecond);

void BM_RemovedStore(benchmark::State& state) {
    const std::string path = writeRemovedFile();
    RemovedPoints pts;
    pts.setUp(path);
    // n counts the iterations, so the stored locations run Locations + 1, + 3, + 5, and so on.
    long n = 0;
    for (auto _ : state) {
        // Odd locations above the stored ones: a new record at the end each time.
        pts.storeRemovedPtInSortedFile(Locations + 1 + 2 * n++);
    }
    std::filesystem::remove(path);
}
// Limited to fifty iterations; the file gains one record with each.
BENCHMARK(BM_RemovedStore)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_MovedAscending(benchmark::State& state) {
    const std::string ml = benchFile(".ml01");
    const std::string mv = benchFile(".mv01");
    {
        MovedPoints writer;
        writer.setUp(ml, mv);
        bool already = false;
        for (const std::int32_t n : somePoints()) {
            writer.storeMovedPtInFile(n, n * 0.001, already);
        }
    }
    MovedPoints pts;
    pts.setUp(ml, mv);
    for (auto _ : state) {
        long found = 0;
        double sum = 0;
        for (long n = 1; n <= Locations; ++n) {
            bool moved = false;
            double v = 0;
            // moved and v are reset before every query, so a location that is not found adds
            // nothing to found or sum.
            pts.check4MovedPt(n, moved, v);
            if (moved) {
                ++found;
                sum += v;
            }
        }
        benchmark::DoNotOptimize(sum);
        // The scan must find exactly the 10,000 stored locations, or the run is marked failed.
        if (found != StoredPoints) {
            state.SkipWithError("wrong count");
        }
    }
    state.SetItemsProcessed(state.iterations() * Locations);
    std::filesystem::remove(ml);
    std::filesystem::remove(mv);
}
BENCHMARK(BM_MovedAscending)->Unit(benchmark::kMillisecond);

void BM_MovedStore(benchmark::State& state) {
    const std::string ml = benchFile(".ml02");
    const std::string mv = benchFile(".mv02");
    MovedPoints pts;
    pts.setUp(ml, mv);
    bool already = false;
    long n = 0;
    for (auto _ : state) {
        // Stores locations 1, 2, 3 and onwards in order, one per iteration, each with the value
        // 1.0.
        pts.storeMovedPtInFile(++n, 1.0, already);
    }
    std::filesystem::remove(ml);
    std::filesystem::remove(mv);
}
BENCHMARK(BM_MovedStore)->Unit(benchmark::kMicrosecond);

} // namespace
