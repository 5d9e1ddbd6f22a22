// Launch of the windowed program, from starting `qn2analyze SET` to the channel graph drawn on
// the screen, split into its parts. Each launch is a fresh process (this executable started with
// --launch SET) that takes the program's own steps (programs/qn2analyze/main.cpp) and reports when each ended;
// the benchmark starts it, reads the report and reports the parts as counters (ms):
//   load      process start, shared libraries, static initialisers (to main)
//   qt_start  QApplication: the platform plugin and its connection to the display
//   fonts     the font database and the first text laid out
//   window    the main window built, shown and drawn
//   open      opening the data set (the program's start-up with its argument) up to the
//             channel graph's first paint: its window, series and chart built
//   paint     that first paint
// Each part also as processor time of the launched process (cpu_load ... cpu_paint, cpu_total),
// which a busy machine disturbs far less than the wall time.
// Run under xvfb-run -a for an X server; without DISPLAY the offscreen platform is used.
#include "gui/mainwindow/AppUserInteraction.h"
#include "gui/mainwindow/QtGraphShell.h"
#include "gui/mainwindow/MainWindow.h"
#include "core/registry/DataSetRegistry.h"
#include "core/testdata/Qn2TestData.h"
#include "core/base/Services.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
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

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Wall and processor times (ms) at the end of each part.
struct Mark {
    double wall = 0, cpu = 0;
};
Mark mark() {
    return {nowMs(), cpuMs()};
}
Mark entered, qtStarted, fontsDone, windowShown;

// At the first paint of a chart, which is the channel graph's: paints it, reports the times and
// ends the process (the closing is not part of the launch).
class FirstChartPaint : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || !qobject_cast<QCustomPlot*>(o)) {
            return false;
        }
        const Mark paintStarts = mark();
        if (windowShown.wall == 0) { // a bare window paints its chart while it is shown
            windowShown = paintStarts;
        }
        o->event(e);
        const Mark painted = mark();
        for (const Mark& m : {entered, qtStarted, fontsDone, windowShown, paintStarts, painted}) {
            std::printf("%.4f %.4f ", m.wall, m.cpu);
        }
        std::printf("\n");
        std::fflush(stdout);
        std::_Exit(0);
    }
};

// The launched process: the program's own steps (programs/qn2analyze/main.cpp), with the monotonic time after
// each on stdout. The message the opening shows is left open: the graph is drawn under it.
int launch(int argc, char** argv, const std::string& set) {
    entered = mark();
    QApplication app(argc, argv);
    QApplication::setApplicationName("QN2Analyze");
    QApplication::setQuitOnLastWindowClosed(false);
    qtStarted = mark();
    (void)QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Time (ms)"));
    fontsDone = mark();
    MainWindow mainWindow;
    AppUserInteraction ui(&mainWindow);
    const ScopedServices services(servicesWith(ui));
    QtGraphShell shell(mainWindow);
    DataSetRegistry::setGraphShell(&shell);
    FirstChartPaint watch;
    app.installEventFilter(&watch);
    mainWindow.show();
    QApplication::processEvents();
    windowShown = mark();
    QTimer::singleShot(0, &mainWindow, [&] { mainWindow.startup(set); });
    QTimer::singleShot(20000, &app, [] { std::_Exit(1); });
    return QApplication::exec();
}

// The floor under the launch: Qt alone, to a main window with an empty chart drawn, the same
// steps timed the same way, with no data set.
int launchBare(int argc, char** argv) {
    entered = mark();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qtStarted = mark();
    (void)QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Time (ms)"));
    fontsDone = mark();
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.setCentralWidget(new QCustomPlot);
    window.resize(1260, 860);
    FirstChartPaint watch;
    app.installEventFilter(&watch);
    window.show();
    QTimer::singleShot(20000, &app, [] { std::_Exit(1); });
    return QApplication::exec();
}

std::string self;
std::string setFile;

void launches(benchmark::State& state, bool bare) {
    std::array<double, kParts.size()> sums{}, cpuSums{};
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
        static char bareFlag[] = "--bare";
        char* argv[] = {self.data(), bare ? bareFlag : launchFlag, setFile.data(), nullptr};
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
        std::array<double, kParts.size()> wall{}, cpu{};
        std::size_t read = 0;
        const char* p = line;
        for (std::size_t i = 0; i < kParts.size(); ++i) {
            int used = 0;
            if (std::sscanf(p, "%lf %lf %n", &wall[i], &cpu[i], &used) == 2) {
                ++read;
                p += used;
            }
        }
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            read != kParts.size()) {
            state.SkipWithError("the launch did not reach the drawn channel graph");
            break;
        }
        double previousWall = started, previousCpu = 0;
        for (std::size_t i = 0; i < kParts.size(); ++i) {
            sums[i] += wall[i] - previousWall;
            cpuSums[i] += cpu[i] - previousCpu;
            previousWall = wall[i];
            previousCpu = cpu[i];
        }
        state.SetIterationTime((wall.back() - started) / 1e3);
    }
    double cpuTotal = 0;
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        state.counters[kParts[i]] = benchmark::Counter(sums[i], benchmark::Counter::kAvgIterations);
        state.counters[std::string("cpu_") + kParts[i]] =
            benchmark::Counter(cpuSums[i], benchmark::Counter::kAvgIterations);
        cpuTotal += cpuSums[i];
    }
    // Processor time of the launch: the figure to read when the machine is busy.
    state.counters["cpu_total"] = benchmark::Counter(cpuTotal, benchmark::Counter::kAvgIterations);
}
void BM_LaunchToDrawnChannelGraph(benchmark::State& state) {
    launches(state, false);
}
BENCHMARK(BM_LaunchToDrawnChannelGraph)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_LaunchBareQtChart(benchmark::State& state) {
    launches(state, true);
}
BENCHMARK(BM_LaunchBareQtChart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        int qtArgc = 1;
        return launchBare(qtArgc, argv);
    }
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
