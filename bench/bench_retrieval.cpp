// Retrieving a whole test through the retrieval window's logic (name checks, control, set file,
// download from the simulator through libquenlo2.so, raw data file), without the reminder's
// pause and without a window.
#include "core/base/UnattendedInteraction.h"
#include "core/recorder/DeviceConnection.h"
#include "core/recorder/UsbControlLogic.h"
#include "core/recordersim/RecorderSimulator.h"
#include "core/retrieval/RecorderControl.h"
#include "core/retrieval/RetrieveLogic.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Says OK to the reminder and remembers the last message.
class Answers final : public UnattendedInteraction {
public:
    Answers() : UnattendedInteraction(true) {}
    std::string last;
    void showMessage(const std::string&, const std::string& text) override { last = text; }
};

void BM_RetrieveFullTest(benchmark::State& state) {
    const fs::path top =
        fs::temp_directory_path() / ("qn2bench-retrieve." + std::to_string(::getpid()));
    RecorderSimulator::Setup setup;
    setup.atrig = 500000;
    RecorderSimulator::makeFolder((top / "sim").string(), setup);
    fs::create_directories(top / "docs");
    fs::create_directories(top / "data");
    ::setenv("QUENLO2_SIMULATOR", (top / "sim").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (top / "docs").c_str(), 1);
    Answers ui;

    UsbControlLogic control;
    RecorderControlOf<UsbControlLogic> adapter(control);
    RetrieveEnvironment env;
    env.reminderPause = [] {};
    RetrieveLogic logic(adapter, env);
    logic.setFolder((top / "data").string());
    logic.setUp();
    logic.unitResEdited("10");
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(top / "data" / "bench.qn2", ec);
        fs::remove(top / "data" / "bench.raw", ec);
        logic.nameEdited("bench");
        state.ResumeTiming();
        logic.retrieveData();
        if (ui.last != "Test fully downloaded") {
            state.SkipWithError(("not stored: " + ui.last).c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * 1048576);
    control.closeCable();
    std::error_code ec;
    fs::remove_all(top, ec);
}
BENCHMARK(BM_RetrieveFullTest)->Unit(benchmark::kMillisecond);

} // namespace
