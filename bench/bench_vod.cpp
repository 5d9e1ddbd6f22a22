// The VOD statistics and regions: one regression's statistics over a million samples, the
// regions of a whole recording in process, and `qn2 regions` on a full recording as a whole
// process (started without a shell, waited for).
#include "core/testdata/Qn2TestData.h"
#include "core/vod/VodRegions.h"
#include "core/vod/VodStatistics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Handed to posix_spawn so qn2 runs with this process's environment.
extern char** environ;

namespace {

// A million samples at 1 MHz: a quantised line with converter noise.
struct Million {
    std::vector<double> t, y;
    Million() : t(1048576), y(1048576) {
        // A fixed seed, so every run gets the same noise.
        std::mt19937_64 rng(3);
        std::normal_distribution<double> noise(0, 0.7);
        for (std::size_t i = 0; i < t.size(); ++i) {
            // Steps of 0.001 ms, 1 MHz; sample 262143 falls at t = 0.
            t[i] = -262.143 + static_cast<double>(i) * 0.001;
            // Distances are rounded to whole 0.0015 steps after adding noise of 0.7 steps; at t =
            // 0, 1 / 0.0015 is about 666.67 plus noise, which rounds to about 667 steps, or
            // 1.0005.
            y[i] = std::round((6.1 * t[i] + 1.0) / 0.0015 + noise(rng)) * 0.0015;
        }
    }
};

const Million& million() {
    // Built once and shared by both in-process benchmarks.
    static const Million m;
    return m;
}

void BM_RegressionStatisticsOfAMillionSamples(benchmark::State& state) {
    const Million& m = million();
    for (auto _ : state) {
        const auto s = VodStatistics::regression(m.t.data(), m.y.data(), m.t.size());
        benchmark::DoNotOptimize(s.vodHigh);
    }
}
BENCHMARK(BM_RegressionStatisticsOfAMillionSamples)->Unit(benchmark::kMillisecond);

// The detonation of the default model test inside a whole recording of distances.
void BM_RegionsOfAWholeRecording(benchmark::State& state) {
    const Million& m = million();
    std::vector<double> y(m.t.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double t = m.t[i];
        // Zero before 1 ms, then a slope of 5.2 until 1.0962 ms, where it has reached about 0.5,
        // then 0.5 plus a slope of 6.1, capped at 6 from about 1.998 ms on.
        const double d =
            t < 1 ? 0 : (t < 1.0962 ? (t - 1) * 5.2 : std::min(6.0, 0.5 + (t - 1.0962) * 6.1));
        y[i] = std::round(d / 0.0015) * 0.0015;
    }
    for (auto _ : state) {
        const auto r = VodRegions::findRegions(m.t.data(), y.data(), y.size());
        benchmark::DoNotOptimize(r.regions.size());
    }
}
BENCHMARK(BM_RegionsOfAWholeRecording)->Unit(benchmark::kMillisecond);

const std::string& fullRecordingSet() {
    // The lambda runs once; the data set stays in the temporary folder after the run.
    static const std::string path = [] {
        const auto folder = std::filesystem::temp_directory_path() / "qn2bench_regions";
        std::filesystem::create_directories(folder);
        Qn2ModelParams params;
        params.comment = "benchmark";
        return Qn2TestData::writeDataSet(params, folder.string(), "regions", true).setFile;
    }();
    return path;
}

void BM_Qn2RegionsWholeProcess(benchmark::State& state) {
    const std::string set = fullRecordingSet();
    std::string tool = QN2_TOOL;
    std::string command = "regions", json = "--json";
    // The strings all live to the end of the function, so argv stays valid for every spawn;
    // const_cast only adapts the path to posix_spawn's char* array.
    char* argv[] = {tool.data(), command.data(), const_cast<char*>(set.c_str()), json.data(),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout is discarded. The same actions serve every iteration and are destroyed after the
    // loop.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start qn2");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A signal or a nonzero exit ends the benchmark with an error.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("qn2 regions failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_Qn2RegionsWholeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Defines main, which runs the registered benchmarks.
BENCHMARK_MAIN();
