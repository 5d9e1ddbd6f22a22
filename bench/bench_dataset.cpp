// Opening a data set, building plot series and the regression VOD over a whole recording.
// With QN2_BENCH_DUMP=DIR the converted times and distances of the recording are written to
// DIR/x.f64 and DIR/y.f64 for bench/compare_numpy_vod.py.
#include "core/analysis/TwoPointCalc.h"
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/SettingsValues.h"
#include "core/testdata/Qn2TestData.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The data set is written once per process, on the first call, and every benchmark reuses it. Its
// set file is then edited to declare one event graph titled Column, spanning 0.9 to 2.1 ms, which
// the openings below read with the rest of the set.
const std::string& benchSet() {
    static const std::string path = [] {
        const auto folder = std::filesystem::temp_directory_path() / "qn2bench_dataset";
        std::filesystem::create_directories(folder);
        Qn2ModelParams params;
        params.comment = "benchmark";
        const auto paths = Qn2TestData::writeDataSet(params, folder.string(), "bench", true);
        SettingsValues::writeIniStr(paths.setFile, "settings", "NrEventGraphs", "1");
        SettingsValues::writeIniStr(paths.setFile, "Event1", "StartTimeInMilliSec", "0.9");
        SettingsValues::writeIniStr(paths.setFile, "Event1", "EndTimeMilliSec", "2.1");
        SettingsValues::writeIniStr(paths.setFile, "Event1", "EventTitle", "Column");
        return paths.setFile;
    }();
    return path;
}

// The set is opened once, and the registry entry indexed by the current count (the one just
// opened) is kept for the benchmarks that follow.
DataSet& openedSet() {
    static DataSet* ds = [] {
        DataSetRegistry::openDataSet(benchSet(), true);
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }();
    return *ds;
}

// Only the opening is timed; closing every data set happens with timing paused, so each iteration
// opens into an emptied registry.
void BM_OpenDataSetWithSubGraph(benchmark::State& state) {
    const std::string set = benchSet();
    for (auto _ : state) {
        DataSetRegistry::openDataSet(set, true);
        state.PauseTiming();
        DataSetRegistry::closeAllDataSets();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDataSetWithSubGraph)->Unit(benchmark::kMillisecond);

void BM_ChannelGraphSeries(benchmark::State& state) {
    DataSet& ds = openedSet();
    std::vector<double> x, y;
    long count = 0;
    double xmin, xmax, ymin, ymax;
    for (auto _ : state) {
        // Channel 1's full series, capped at 130,384 points; count reports how many were produced
        // and becomes the points counter after the loop.
        ds.setPlotDataMaxMinAll(1, x, y, 130384, count, xmin, xmax, ymin, ymax);
    }
    state.counters["points"] = static_cast<double>(count);
}
BENCHMARK(BM_ChannelGraphSeries)->Unit(benchmark::kMillisecond);

// A zoom over 200,000 locations of the sub-graph, thinned to its limit of 65,192 points.
void BM_ZoomSeries(benchmark::State& state) {
    DataSet& ds = openedSet();
    std::vector<double> x, y;
    long count = 0;
    bool thinned = false;
    double xmin, xmax, ymin, ymax;
    for (auto _ : state) {
        // Graph 2 between times 0.0 and 200.0, capped at 65,192 points; thinned and the four
        // bounds are outputs the benchmark does not read.
        ds.setPlotDataMaxMinTimes(2, x, y, 65192, count, 0.0, 200.0, thinned, xmin, xmax, ymin,
                                  ymax);
    }
    state.counters["points"] = static_cast<double>(count);
}
BENCHMARK(BM_ZoomSeries)->Unit(benchmark::kMillisecond);

void BM_RegressionVodWholeRecording(benchmark::State& state) {
    DataSet& ds = openedSet();
    // The span runs from location 1 to pointsPerChannel() - 1, the same range dumpSeries writes
    // out.
    const double from = ds.timeOfLocation(1);
    const double to = ds.timeOfLocation(ds.pointsPerChannel() - 1);
    bool ok = false;
    double average = 0, slope = 0, intercept = 0;
    long samples = 0;
    for (auto _ : state) {
        // Regression over graph 2 across that span; samples receives a count that becomes the
        // samples counter.
        TwoPointCalc::getSlopeInterceptAverage(ds, ok, from, to, 2, average, slope, intercept,
                                               &samples);
        benchmark::DoNotOptimize(slope);
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_RegressionVodWholeRecording)->Unit(benchmark::kMillisecond);

// Writes n = pointsPerChannel() - 1 values per file as raw native doubles, 8 bytes each with no
// header; index i of x holds the time of location i + 1, and y holds graph 2's values for
// locations 1 to n.
void dumpSeries(const std::string& folder) {
    DataSet& ds = openedSet();
    const long n = ds.pointsPerChannel() - 1;
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> removed(static_cast<std::size_t>(n));
    ds.getLocationValues(2, 1, n, true, true, y.data(), removed.data());
    for (long i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = ds.timeOfLocation(i + 1);
    }
    std::ofstream(folder + "/x.f64", std::ios::binary)
        .write(reinterpret_cast<const char*>(x.data()), static_cast<std::streamsize>(n * 8));
    std::ofstream(folder + "/y.f64", std::ios::binary)
        .write(reinterpret_cast<const char*>(y.data()), static_cast<std::streamsize>(n * 8));
}

} // namespace

int main(int argc, char** argv) {
    // This runs before benchmark::Initialize, so the dump, and with it the opening of the data
    // set, happens even when no benchmark is selected.
    if (const char* dump = std::getenv("QN2_BENCH_DUMP")) {
        dumpSeries(dump);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes what openedSet opened, after the last benchmark has used it.
    DataSetRegistry::closeAllDataSets();
    return 0;
}
