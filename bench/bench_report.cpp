// qn2 batch over 100 generated data sets and qn2 report of one, each as a whole process, as a
// user's script runs them (targets: batch under 10 s, report under 500 ms).
#include "core/testdata/Qn2TestData.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Handed to posix_spawn so the tool runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A fixed name without the process id, never removed, so the generated sets are reused by later
// runs.
const fs::path& folder() {
    static const fs::path f = fs::temp_directory_path() / "qn2bench_report";
    return f;
}

// 100 shots of one product: VODs around 6100 m/s, noise and trigger positions varying.
void makeSets(int count) {
    const fs::path sets = folder() / "sets";
    // Only the last set's file is checked: if it exists, every set is taken as present; otherwise
    // all of them are written again.
    if (fs::exists(sets / ("shot_" + std::to_string(count - 1) + ".qn2"))) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        Qn2ModelParams p;
        // For example i = 50 gives a second region of 6100 m/s and i = 99 gives 6198.
        p.column = {{0.5, 5200.0}, {5.5, 6000.0 + 2.0 * i}};
        // Noise cycles through 0.5, 1.0, 1.5, 2.0 and 2.5.
        p.noiseLsb = 0.5 + (i % 5) * 0.5;
        p.seed = static_cast<std::uint32_t>(i + 1);
        // Shot 99 gets 1000 + 9973 × 99 = 988327.
        p.atrig = 1000 + 9973L * i;
        p.dateDownloaded = "02:15 PM on 03 Mar 2010";
        Qn2TestData::writeDataSet(p, sets.string(), "shot_" + std::to_string(i), true);
    }
}

// argv[0] is the tool path; the strings in all must outlive the spawn because argv points into
// them. Only stdout goes to /dev/null; a failed start or a nonzero exit throws.
void runTool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {QN2_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, QN2_TOOL, &actions, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start qn2");
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("qn2 " + args.front() + " failed");
    }
}

// Argument: --jobs, 0 for the default (one worker per processor).
void BM_Batch100Sets(benchmark::State& state) {
    makeSets(100);
    const std::string table = (folder() / "results.csv").string();
    std::vector<std::string> args = {"batch", (folder() / "sets").string(), "--output", table};
    // Argument 0 adds no --jobs, leaving the tool's default.
    if (state.range(0) > 0) {
        args.insert(args.end(), {"--jobs", std::to_string(state.range(0))});
    }
    for (auto _ : state) {
        runTool(args);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
// Three timed runs each, with the default worker count and with one worker.
BENCHMARK(BM_Batch100Sets)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_ReportOneSet(benchmark::State& state) {
    makeSets(100);
    const std::string pdf = (folder() / "report.pdf").string();
    for (auto _ : state) {
        // Every run writes the same PDF, replacing the previous one.
        runTool({"report", (folder() / "sets" / "shot_0.qn2").string(), "--output", pdf});
    }
}
BENCHMARK(BM_ReportOneSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
