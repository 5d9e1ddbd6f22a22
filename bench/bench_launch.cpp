// Launch of the windowed program, from starting `qn2analyze SET` to the channel graph drawn on
// the screen, split into its parts. Each launch is a fresh process (this executable started with
// --launch SET) that takes the program's own steps (app/main.cpp) and reports when each ended;
// the benchmark starts it, reads the report and reports the parts as counters (ms):
//   load      process start, shared libraries, static initialisers (to main)
//   qt_start  QApplication: the platform plugin and its connection to the display
//   fonts     the font database and the first text laid out
//   window    the main window built, shown and drawn
//   open      opening the data set (the program's start-up with its argument)
//   paint     the first paint of the channel graph
// Run under xvfb-run -a for an X server; without DISPLAY the offscreen platform is used.
#include "app/AppUserInteraction.h"
#include "app/QtGraphShell.h"
#include "app/frmMDImain.h"
#include "graphs/msgGraphs.h"
#include "graphs/qt/ChartAdapter.h"
#include "graphs/qt/frmpeGraph.h"
#include "tools/Qn2TestData.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

constexpr std::array<const char*, 6> kParts = {"load",   "qt_start", "fonts",
                                               "window", "open",     "paint"};

// Notes the first paint of one widget.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(o, e);
    }
};

// The launched process: the program's steps, with the monotonic time after each on stdout.
int launch(int argc, char** argv, const std::string& set) {
    const double entered = nowMs();
    QApplication app(argc, argv);
    QApplication::setApplicationName("QN2Analyze");
    QApplication::setQuitOnLastWindowClosed(false);
    const double qtStarted = nowMs();
    (void)QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Time (ms)"));
    const double fonts = nowMs();
    frmMDImain mainWindow;
    AppUserInteraction ui(&mainWindow);
    setUserInteraction(&ui);
    QtGraphShell shell(mainWindow);
    msgGraphs::SetGraphShell(&shell);
    mainWindow.resize(1260, 860);
    mainWindow.show();
    QApplication::processEvents();
    const double window = nowMs();
    mainWindow.Startup(set);
    const double opened = nowMs();
    frmpeGraph* graph = nullptr;
    for (QMdiSubWindow* w : mainWindow.mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        if (!graph) {
            graph = qobject_cast<frmpeGraph*>(w);
        }
    }
    if (!graph) {
        return 1;
    }
    PaintWatch watch;
    graph->chart().widget()->installEventFilter(&watch);
    graph->chart().widget()->update();
    for (int i = 0; i < 1000 && !watch.painted; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double painted = nowMs();
    std::printf("%.4f %.4f %.4f %.4f %.4f %.4f\n", entered, qtStarted, fonts, window, opened,
                painted);
    std::fflush(stdout);
    // The closing is not part of the launch.
    std::_Exit(watch.painted ? 0 : 1);
}

std::string self;
std::string setFile;

void BM_LaunchToDrawnChannelGraph(benchmark::State& state) {
    std::array<double, kParts.size()> sums{};
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        static char launchFlag[] = "--launch";
        char* argv[] = {self.data(), launchFlag, setFile.data(), nullptr};
        pid_t pid = 0;
        const double started = nowMs();
        const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char line[512] = {};
        std::size_t got = 0;
        ssize_t n = 0;
        while (got < sizeof line - 1 &&
               (n = ::read(out[0], line + got, sizeof line - 1 - got)) > 0) {
            got += static_cast<std::size_t>(n);
        }
        ::close(out[0]);
        int status = 0;
        if (spawned == 0) {
            ::waitpid(pid, &status, 0);
        }
        std::array<double, kParts.size()> t{};
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(line, "%lf %lf %lf %lf %lf %lf", &t[0], &t[1], &t[2], &t[3], &t[4],
                        &t[5]) != 6) {
            state.SkipWithError("the launch did not reach the drawn channel graph");
            break;
        }
        double previous = started;
        for (std::size_t i = 0; i < t.size(); ++i) {
            sums[i] += t[i] - previous;
            previous = t[i];
        }
        state.SetIterationTime((t.back() - started) / 1e3);
    }
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        state.counters[kParts[i]] = benchmark::Counter(sums[i], benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_LaunchToDrawnChannelGraph)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--launch") == 0) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        int qtArgc = 1;
        return launch(qtArgc, argv, argv[2]);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qn2_bench_launch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
    self = std::filesystem::read_symlink("/proc/self/exe").string();
    setFile = Qn2TestData::writeDataSet(Qn2ModelParams{}, folder.string(), "Bench", true).setFile;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
