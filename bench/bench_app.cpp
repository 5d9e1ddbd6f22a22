// The graph window's speed on the channel graph of a 1,048,576-sample recording (thinned by the
// data set to 130,384 plotted points): opening to the drawn graph, a drag zoom with its replot
// and redraw, a plain redraw, a data-point click to the points box updated, and "LR VOD" over
// the whole recording to the line redrawn. Uses the X server of DISPLAY when there is one
// (xvfb-run), else the offscreen platform.
#include "gui/mainwindow/QtGraphShell.h"
#include "gui/mainwindow/MainWindow.h"
#include "core/dataset/DataSet.h"
#include "core/registry/PointPicking.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "gui/graphwindow/ChartAdapter.h"
#include "gui/graphwindow/PointsBox.h"
#include "gui/graphwindow/GraphWindow.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/testdata/Qn2TestData.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct Program {
    Program() {
        folder = (std::filesystem::temp_directory_path() / "qn2_bench_app").string();
        std::filesystem::create_directories(folder);
        ::setenv("XDG_DOCUMENTS_DIR", (folder + "/docs").c_str(), 1);
        Qn2ModelParams p;
        set = Qn2TestData::writeDataSet(p, folder, "Bench", true).setFile;
        main = std::make_unique<MainWindow>();
        shell = std::make_unique<QtGraphShell>(*main);
        DataSetRegistry::setGraphShell(shell.get());
        main->resize(1260, 860);
        main->show();
        QApplication::processEvents();
    }
    ~Program() {
        DataSetRegistry::closeAllDataSets();
        DataSetRegistry::setGraphShell(nullptr);
        shell.reset();
        main.reset();
        std::filesystem::remove_all(folder);
    }
    GraphWindow* channelWindow() const {
        for (QMdiSubWindow* w : main->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (auto* g = qobject_cast<GraphWindow*>(w)) {
                return g;
            }
        }
        return nullptr;
    }

    std::string folder, set;
    ScriptedUserInteraction ui;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<QtGraphShell> shell;
};

Program* program = nullptr;

// Resident set size of this process in MiB.
double rssMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// What one open data set (a full recording, its channel graph drawn) adds to the program's
// resident memory: RSS with the set open minus RSS before. Run it first in its own process
// (--benchmark_filter=BM_MemoryPerOpenSet): what earlier benchmarks freed may still be held.
void BM_MemoryPerOpenSet(benchmark::State& state) {
    QApplication::processEvents();
    double delta = 0, residue = 0;
    for (auto _ : state) {
        const double before = rssMiB();
        if (!DataSetRegistry::openDataSet(program->set, true)) {
            state.SkipWithError("the data set did not open");
            break;
        }
        QApplication::processEvents();
        program->channelWindow()->chart().widget()->repaint();
        delta = rssMiB() - before;
        DataSetRegistry::closeAllDataSets();
        QApplication::processEvents();
        residue = rssMiB() - before;
    }
    state.counters["rss_delta_MiB"] = delta;
    state.counters["rss_after_close_MiB"] = residue;
}
BENCHMARK(BM_MemoryPerOpenSet)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenToDrawnChannelGraph(benchmark::State& state) {
    for (auto _ : state) {
        if (!DataSetRegistry::openDataSet(program->set, true)) {
            state.SkipWithError("the data set did not open");
            break;
        }
        QApplication::processEvents();
        state.PauseTiming();
        DataSetRegistry::closeAllDataSets();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToDrawnChannelGraph)->Unit(benchmark::kMillisecond);

// One drag zoom around the detonation: padding, the data set's replot of the range and the
// redraw, as the window does them; then back to the full range outside the timing.
void BM_DragZoomRedraw(benchmark::State& state) {
    if (!DataSetRegistry::openDataSet(program->set, true)) {
        state.SkipWithError("the data set did not open");
        return;
    }
    GraphWindow* w = program->channelWindow();
    const GraphView::Range full = w->currentRange();
    const double width = state.range(0) / 1000.0; // ms
    for (auto _ : state) {
        w->zoomCompleted({1.0 - width / 2, 1.0 + width / 2, full.ymin, full.ymax});
        state.PauseTiming();
        w->resetToFullRange();
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(w->chart().pointCount());
    DataSetRegistry::closeAllDataSets();
}
// zoom widths in microseconds: a third of the recording, 20 ms, 2 ms.
BENCHMARK(BM_DragZoomRedraw)->Arg(350000)->Arg(20000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RedrawFullChannelGraph(benchmark::State& state) {
    if (!DataSetRegistry::openDataSet(program->set, true)) {
        state.SkipWithError("the data set did not open");
        return;
    }
    GraphWindow* w = program->channelWindow();
    for (auto _ : state) {
        w->chart().redraw();
    }
    state.counters["points"] = static_cast<double>(w->chart().pointCount());
    DataSetRegistry::closeAllDataSets();
}
BENCHMARK(BM_RedrawFullChannelGraph)->Unit(benchmark::kMillisecond);

// A click on a plotted point in Show Data Value mode, as the mouse gives it to the chart, until
// the points box shows the point.
void BM_ClickToPointsBox(benchmark::State& state) {
    if (!DataSetRegistry::openDataSet(program->set, true)) {
        state.SkipWithError("the data set did not open");
        return;
    }
    GraphWindow* w = program->channelWindow();
    PointsBox* box = program->main->pointsBox();
    w->processMsg(3);
    QCustomPlot* plot = w->chart().widget();
    plot->replot();
    QApplication::processEvents();
    const Graph& g = *w->graph();
    long i = g.plotCount() / 3;
    for (auto _ : state) {
        const QPoint at(
            static_cast<int>(plot->xAxis->coordToPixel(g.X()[static_cast<std::size_t>(i)])),
            static_cast<int>(plot->yAxis->coordToPixel(g.Y()[static_cast<std::size_t>(i)])));
        QMouseEvent press(QEvent::MouseButtonPress, at, plot->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, plot->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &release);
        box->txtClickedPt()->repaint();
        state.PauseTiming();
        if (box->txtClickedPt()->text().isEmpty()) {
            state.SkipWithError("the click reached no data point");
            break;
        }
        box->txtClickedPt()->clear();
        i = i % (g.plotCount() - 2) + 997;
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(w->chart().pointCount());
    DataSetRegistry::closeAllDataSets();
}
BENCHMARK(BM_ClickToPointsBox)->Unit(benchmark::kMillisecond);

// Point 1 at the first sample and Point 2 at the last: the regression over all 1,048,576
// samples, the three annotations and the redraw.
void BM_LrVodWholeRecording(benchmark::State& state) {
    if (!DataSetRegistry::openDataSet(program->set, true)) {
        state.SkipWithError("the data set did not open");
        return;
    }
    GraphWindow* w = program->channelWindow();
    PointsBox* box = program->main->pointsBox();
    const Graph& g = *w->graph();
    PointPicking::setClickedPoint(g.X()[1], g.Y()[1]);
    box->button("cmdSelectPt1")->click();
    PointPicking::setClickedPoint(g.X()[static_cast<std::size_t>(g.plotCount())],
                             g.Y()[static_cast<std::size_t>(g.plotCount())]);
    box->button("cmdSelectPt2")->click();
    QApplication::processEvents();
    for (auto _ : state) {
        box->button("cmdVodLR")->click();
        state.PauseTiming();
        const auto& notes = w->chartState().annotations;
        if (notes.size() < 3 || notes.back().text.empty()) {
            state.SkipWithError("no VOD line was drawn");
            break;
        }
        // Deleted, the earlier lines cost the next redraw nothing.
        const long label = static_cast<long>(notes.size()) - 1;
        w->processEdit({101, label, "", 0, 0});
        w->processEdit({101, label - 1, "", 0, 0});
        state.ResumeTiming();
    }
    DataSetRegistry::closeAllDataSets();
}
BENCHMARK(BM_LrVodWholeRecording)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Program p;
    program = &p;
    benchmark::RunSpecifiedBenchmarks();
    program = nullptr;
    benchmark::Shutdown();
    return 0;
}
