// Reading and writing one key of a set file of realistic size (about 120 lines).
#include "core/base/SetFile.h"
#include "core/base/SettingsValues.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// About 115 CRLF lines: a settings section of 40 keys, then Channel1 with 32 VT/VS keys, 40 Cal
// keys and Unit resistance last. trunc makes a rerun start fresh.
std::string makeSetFile() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "qn2bench_settings.qn2").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[settings]\r\n";
    for (int i = 0; i < 40; ++i) {
        out << "Key" << i << "=" << i * 1234 << "\r\n";
    }
    out << "[Channel1]\r\n";
    for (int i = 0; i < 16; ++i) {
        out << "VT" << i << "=" << 12000 + i << "\r\nVS" << i << "=" << 9000 + i << "\r\n";
    }
    for (int i = 0; i < 40; ++i) {
        out << "Cal" << i << "=" << i << "\r\n";
    }
    out << "Unit resistance=10.5\r\n";
    return path;
}

// The file is parsed once before the loop, so only the lookup of the last key of Channel1 is
// timed.
void BM_ReadOneKey(benchmark::State& state) {
    const std::string path = makeSetFile();
    SetFile set;
    set.setUp(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.getChannelDouble(1, "Unit resistance"));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadOneKey);

void BM_WriteOneKey(benchmark::State& state) {
    const std::string path = makeSetFile();
    long i = 0;
    for (auto _ : state) {
        // ++i gives every write a new value, so each call changes the file.
        SettingsValues::writeIniStr(path, "Channel1", "Cal20", std::to_string(++i));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteOneKey);

} // namespace
