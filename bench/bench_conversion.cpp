// Building a channel's distance table: a Quenlo II data set made by the test-data model.
#include "core/conversion/DistanceTable.h"
#include "core/rawdata/RawFileSettings.h"
#include "core/base/SetFile.h"
#include "core/testdata/Qn2TestData.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Everything before the timed loop is set-up: the data set is written, its set file and raw file
// are read, and the lookup is prepared once, so each iteration times only the table build.
void BM_BuildQn2Table(benchmark::State& state) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / "qn2bench_conversion").string();
    Qn2ModelParams params;
    params.dateDownloaded = "02:15 PM on 03 Mar 2010";
    const auto paths = Qn2TestData::writeDataSet(params, folder, "table", true);
    SetFile set;
    set.setUp(paths.setFile);
    RawFileSettings raw;
    raw.initDataFileName(paths.rawFile);
    DistanceTable lookup;
    lookup.setUp(set, raw);
    std::vector<double> table;
    long highest = 0;
    for (auto _ : state) {
        // Builds channel 1's table into the same reused vector each time; highest is filled in too
        // but is not read by the benchmark.
        lookup.makeDistanceTable(1, table, highest);
        benchmark::DoNotOptimize(table.data());
    }
    // The generated set is deleted once the loop ends.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BuildQn2Table)->Unit(benchmark::kMicrosecond);

} // namespace
