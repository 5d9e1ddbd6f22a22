// Generating test data from the physical model: the samples alone, and a whole data set on disk.
#include "core/testdata/Qn2TestData.h"
#include "core/testdata/Qn2VodModel.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

Qn2ModelParams benchParams(double noise) {
    Qn2ModelParams p;
    p.noiseLsb = noise;
    p.dateDownloaded = "02:15 PM on 03 Mar 2010";
    return p;
}

// Samples of a 1,048,576-word record; argument: noise in tenths of a step.
void BM_ModelSamples(benchmark::State& state) {
    const Qn2VodModel model(benchParams(static_cast<double>(state.range(0)) / 10));
    for (auto _ : state) {
        auto samples = model.samples();
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * Qn2VodModel::Words);
}
BENCHMARK(BM_ModelSamples)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_WriteDataSet(benchmark::State& state) {
    const std::string folder = (std::filesystem::temp_directory_path() / "qn2bench_tools").string();
    const Qn2ModelParams params = benchParams(0.7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qn2TestData::writeDataSet(params, folder, "bench", true));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteDataSet)->Unit(benchmark::kMillisecond);

} // namespace
