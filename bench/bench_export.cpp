// The exports of a graph's data over a whole recording of 1,048,576 samples made by the
// physical model: the one-graph text file, the clipboard pairs, the workbook, and the number
// patterns alone. With QN2_BENCH_DUMP=DIR the text export is kept as DIR/ours.txt and the
// exported times (ms) and values are written to DIR/t.f64 and DIR/v.f64 for
// bench/compare_numpy_export.py.
#include "core/analysis/DataExport.h"
#include "core/analysis/ExportWorkbook.h"
#include "core/analysis/FastNumberFormat.h"
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/NumberFormat.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/testdata/Qn2TestData.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Nobody at the screen: texts are dropped and the large copy is allowed.
class QuietInteraction final : public UserInteraction {
public:
    void showMessage(const std::string&, const std::string&) override {}
    // Every question is answered yes, so any confirmation an export asks for goes ahead.
    bool askYesNo(const std::string&, const std::string&) override { return true; }
    bool askOkCancel(const std::string&, const std::string&) override { return true; }
    std::string inputBox(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    // Only the size of the text is kept; the clipboard benchmark multiplies it by its iterations
    // as bytes processed.
    void setClipboardText(const std::string& text) override { clipboardSize = text.size(); }
    void setBottomMessage(const std::string&) override {}
    void setProgressText(const std::string&) override {}
    void processEvents() override {}
    bool openDocument(const std::string&) override { return true; }

    std::size_t clipboardSize = 0;
};

// A single global instance is used, so the benchmarks can read clipboardSize after the exporter
// has reached it through the installed services.
QuietInteraction quiet;

// The process id in the name keeps simultaneous runs apart; the folder is created on first call
// and removed by main after all benchmarks.
const fs::path& folder() {
    static const fs::path path = [] {
        const fs::path p =
            fs::temp_directory_path() / ("qn2bench_export_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return path;
}

DataSet& openedSet() {
    static DataSet* ds = [] {
        // Services are routed to quiet before the set is written and opened, so every message and
        // clipboard copy from then on lands there.
        installServices(servicesWith(quiet));
        Qn2ModelParams params;
        params.comment = "export benchmark";
        const auto paths = Qn2TestData::writeDataSet(params, folder().string(), "bench", true);
        DataSetRegistry::openDataSet(paths.setFile, true);
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }();
    return *ds;
}

// The exported span starts at location 1 and, in lastTime, ends at pointsPerChannel() - 1,
// covering the whole recording.
double firstTime(DataSet& ds) {
    return ds.timeOfLocation(1);
}
double lastTime(DataSet& ds) {
    return ds.timeOfLocation(ds.pointsPerChannel() - 1);
}

void BM_OneGraphFileWholeRecording(benchmark::State& state) {
    DataSet& ds = openedSet();
    // The same file is overwritten on every iteration; its size after the loop is taken as the
    // bytes written per iteration.
    const std::string out = (folder() / "export.txt").string();
    for (auto _ : state) {
        const auto outcome =
            DataExport::copyGraphNrDataToFile(ds, 1, firstTime(ds), lastTime(ds), out);
        // A failed export stops the benchmark with the exporter's own message rather than timing a
        // partial run.
        if (!outcome.done) {
            state.SkipWithError(outcome.failure.c_str());
            return;
        }
    }
    const auto bytes = static_cast<std::int64_t>(fs::file_size(out));
    state.SetBytesProcessed(state.iterations() * bytes);
    // One line is counted per exported location.
    state.counters["lines"] = static_cast<double>(ds.pointsPerChannel() - 1);

    // The dump keeps the last text export and writes times and values as raw native doubles. Times
    // are computed as i * pointInterval() + timeOrigin(); with an interval of 0.5 and an origin of
    // 0, location 3 gives 1.5.
    if (const char* dump = std::getenv("QN2_BENCH_DUMP")) {
        fs::copy_file(out, fs::path(dump) / "ours.txt", fs::copy_options::overwrite_existing);
        const long n = ds.pointsPerChannel() - 1;
        std::vector<double> t(static_cast<std::size_t>(n)), v(t.size());
        std::vector<std::uint8_t> removed(t.size());
        // Graph 1's values for locations 1 to n, the same range the text export covered.
        ds.getLocationValues(1, 1, n, true, true, v.data(), removed.data());
        for (long i = 1; i <= n; ++i) {
            t[static_cast<std::size_t>(i - 1)] =
                static_cast<double>(i) * ds.pointInterval() + ds.timeOrigin();
        }
        std::ofstream(fs::path(dump) / "t.f64", std::ios::binary)
            .write(reinterpret_cast<const char*>(t.data()),
                   static_cast<std::streamsize>(t.size() * sizeof(double)));
        std::ofstream(fs::path(dump) / "v.f64", std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()),
                   static_cast<std::streamsize>(v.size() * sizeof(double)));
    }
}
BENCHMARK(BM_OneGraphFileWholeRecording)->Unit(benchmark::kMillisecond);

void BM_ClipboardPairsWholeRecording(benchmark::State& state) {
    DataSet& ds = openedSet();
    for (auto _ : state) {
        DataExport::copyDataToClipboardOnly(ds, 1, DataExport::CopyPairs, firstTime(ds),
                                            lastTime(ds));
    }
    // Uses the size left by the last copy, assuming each iteration copies the same text.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(quiet.clipboardSize));
}
BENCHMARK(BM_ClipboardPairsWholeRecording)->Unit(benchmark::kMillisecond);

void BM_WorkbookWholeRecording(benchmark::State& state) {
    DataSet& ds = openedSet();
    const std::string out = (folder() / "export.xlsx").string();
    for (auto _ : state) {
        const auto outcome = DataExport::copyDataToExcel(ds, 1, "Distance (m)", firstTime(ds),
                                                         lastTime(ds), "benchmark", out);
        if (!outcome.done) {
            state.SkipWithError(outcome.failure.c_str());
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
// Fixed at two iterations; the last one leaves export.xlsx behind for the check benchmark
// registered next.
BENCHMARK(BM_WorkbookWholeRecording)->Unit(benchmark::kMillisecond)->Iterations(2);

// The read-back check alone, on the workbook the benchmark above wrote.
void BM_WorkbookCheckWholeRecording(benchmark::State& state) {
    DataSet& ds = openedSet();
    const std::string out = (folder() / "export.xlsx").string();
    // When this benchmark runs on its own, for example under a filter, the workbook is written
    // first, outside the timing.
    if (!fs::exists(out)) {
        DataExport::copyDataToExcel(ds, 1, "Distance (m)", firstTime(ds), lastTime(ds), "benchmark",
                                    out);
    }
    for (auto _ : state) {
        // Only the read-back check is timed; its second argument works out to 65,006.
        ExportWorkbook::checkComplete(out, 7 + 65000 - 1);
    }
}
BENCHMARK(BM_WorkbookCheckWholeRecording)->Unit(benchmark::kMillisecond);

// The fixed seed 7 gives the same 4096 values in [-300, 800) on every run, so both formatting
// benchmarks work on identical input.
std::vector<double> sampleValues() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> d(-300.0, 800.0);
    std::vector<double> v(4096);
    for (double& x : v) {
        x = d(rng);
    }
    return v;
}

void BM_PatternFast(benchmark::State& state) {
    const auto values = sampleValues();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (double v : values) {
            // Appends in place to one buffer that is cleared each iteration, whereas the next
            // benchmark builds a temporary string per value with the pattern 0.000000.
            FastNumberFormat::append(out, v, 6, 0);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Items processed are iterations times the 4096 values formatted in each.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_PatternFast);

void BM_PatternFormatNumber(benchmark::State& state) {
    const auto values = sampleValues();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (double v : values) {
            out += formatNumber(v, "0.000000");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_PatternFormatNumber);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unrecognised flags end the run with exit code 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DataSetRegistry::closeAllDataSets();
    // The system services are restored once quiet is no longer needed; the error_code keeps a
    // failed folder removal from throwing.
    installServices(Services::system());
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return 0;
}
