// qn2 as a script runs it, whole processes: start-up (qn2 --help) and a regression VOD on a
// sub-graph of a data set with three sub-graphs. The figures include loading the executable and
// its shared libraries, which is most of what a short command costs.
#include "core/testdata/Qn2TestData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string setFile;

// Runs qn2 with args, output discarded; answers its exit code (-1 when it could not run).
int runQn2(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    static char name[] = "qn2";
    argv.push_back(name);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, QN2_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

double childCpuMs() {
    rusage r{};
    ::getrusage(RUSAGE_CHILDREN, &r);
    return (static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3);
}

// Wall time per run, and the processor time of qn2 itself as cpu_ms (what a busy machine
// disturbs least).
void runEach(benchmark::State& state, const std::vector<std::string>& args) {
    const double cpuBefore = childCpuMs();
    for (auto _ : state) {
        if (runQn2(args) != 0) {
            state.SkipWithError("qn2 failed");
            break;
        }
    }
    state.counters["cpu_ms"] =
        benchmark::Counter(childCpuMs() - cpuBefore, benchmark::Counter::kAvgIterations);
}

void BM_Qn2Help(benchmark::State& state) {
    runEach(state, {"--help"});
}
BENCHMARK(BM_Qn2Help)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Qn2VodOnSubGraph(benchmark::State& state) {
    runEach(state, {"vod", setFile, "--graph", "3", "--from", "1.2", "--to", "1.9"});
}
BENCHMARK(BM_Qn2VodOnSubGraph)->Unit(benchmark::kMillisecond)->UseRealTime();

// A data set of the physical model with three sub-graphs around the detonation.
std::string writeSetWithSubGraphs(const std::string& folder) {
    Qn2TestData::Generated data = Qn2TestData::makeTestData(Qn2ModelParams{});
    auto& entries = data.setFile;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const auto& e) { return e.key == "NrEventGraphs"; }),
                  entries.end());
    entries.push_back({"settings", "NrEventGraphs", "3"});
    const double ranges[3][2] = {{0.5, 2.5}, {1.0, 2.0}, {1.1, 1.95}};
    for (int i = 0; i < 3; ++i) {
        const std::string section = "Event" + std::to_string(i + 1);
        entries.push_back({section, "StartTimeInMilliSec", std::to_string(ranges[i][0])});
        entries.push_back({section, "EndTimeMilliSec", std::to_string(ranges[i][1])});
        entries.push_back({section, "EventTitle", "Column " + std::to_string(i + 1)});
    }
    return Qn2TestData::writeDataSet(data, folder, "Bench", true).setFile;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qn2_bench_qn2_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // qn2 keeps its settings under HOME; the user's own stay untouched.
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
    setFile = writeSetWithSubGraphs(folder.string());
    if (runQn2({"vod", setFile, "--graph", "3", "--from", "1.2", "--to", "1.9"}) != 0) {
        std::cerr << "qn2 vod fails on " << setFile << '\n';
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
