// Storing a test's samples: download of the recorder's whole memory from the simulator
// (through libquenlo2.so), ordering from the trigger, and the raw data file.
#include "core/recorder/DeviceConnection.h"
#include "core/recorder/RecorderCable.h"
#include "core/recordersim/RecorderSimulator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A simulator folder under the temporary folder, made once.
class Recorder {
public:
    // The folder name carries the process id, and the environment variable is set here, before
    // recorder() calls openIfNeeded, so the connection is opened after it exists.
    Recorder() {
        folder_ = (std::filesystem::temp_directory_path() /
                   ("qn2bench-recorder." + std::to_string(::getpid())))
                      .string();
        RecorderSimulator::Setup setup;
        // The same 500000 is passed as the first argument of every downloadToArray below.
        setup.atrig = 500000;
        RecorderSimulator::makeFolder(folder_ + "/sim", setup);
        ::setenv("QUENLO2_SIMULATOR", (folder_ + "/sim").c_str(), 1);
    }
    // The shared connection is closed before its simulator folder is removed; the removal reports
    // errors through ec instead of throwing.
    ~Recorder() {
        DeviceConnection::close();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Every run writes to this one path, replacing the previous file.
    std::string rawFile() const { return folder_ + "/t.raw"; }

private:
    std::string folder_;
};

// A cable that goes closes the shared connection: every run opens it again.
Recorder& recorder() {
    static Recorder r;
    // Called on every use, not only the first, so a connection closed by an earlier benchmark is
    // opened again.
    DeviceConnection::openIfNeeded();
    return r;
}

void BM_DownloadOrderWrite(benchmark::State& state) {
    Recorder& r = recorder();
    RecorderCable cable;
    for (auto _ : state) {
        cable.downloadToArray(500000, 262143);
        bool written = false;
        cable.writeArrayToFile(r.rawFile(), written);
        // A failed download or write marks the benchmark as failed, with the download result in
        // the message.
        if (!cable.downloadOk() || !written) {
            state.SkipWithError(("store failed: download result " +
                                 std::to_string(cable.downloadResult()) +
                                 (written ? "" : ", raw file not written"))
                                    .c_str());
        }
    }
    // Two bytes per ring word.
    state.SetBytesProcessed(state.iterations() * 2 * RecorderCable::RingWords);
}
BENCHMARK(BM_DownloadOrderWrite)->Unit(benchmark::kMillisecond);

void BM_DownloadAndOrder(benchmark::State& state) {
    recorder();
    RecorderCable cable;
    for (auto _ : state) {
        cable.downloadToArray(500000, 262143);
        // Reading the first ordered sample keeps the download from being optimised away.
        benchmark::DoNotOptimize(cable.orderedSamples()[0]);
    }
    state.SetBytesProcessed(state.iterations() * 2 * RecorderCable::RingWords);
}
BENCHMARK(BM_DownloadAndOrder)->Unit(benchmark::kMillisecond);

void BM_WriteRawFile(benchmark::State& state) {
    Recorder& r = recorder();
    RecorderCable cable;
    // The download is done once, outside the loop, so only the file write is timed.
    cable.downloadToArray(500000, 262143);
    for (auto _ : state) {
        bool written = false;
        cable.writeArrayToFile(r.rawFile(), written);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * 2 * RecorderCable::RingWords);
}
BENCHMARK(BM_WriteRawFile)->Unit(benchmark::kMillisecond);

} // namespace
