// qn2 plot: the chart a graph window shows, drawn into a picture file without a display.
#include "core/commandline/CommandSupport.h"
#include "core/commandline/DrawingCommands.h"

#include "core/analysis/DataExport.h"
#include "core/analysis/ExportFile.h"
#include "core/base/NumberedError.h"
#include "core/base/UnattendedInteraction.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphView.h"
#include "core/graphwindow/GraphWindowLogic.h"
#include "core/registry/DataSetRegistry.h"
#include "core/registry/HeadlessShell.h"
#include "gui/graphwindow/ChartAdapter.h"

#include <QApplication>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A graph window's screen that draws nothing; the window's logic keeps what it would show.
// Closing it keeps the data set's files as they are.
class NoScreen final : public GraphWindowView {
public:
    // Each call that would draw, size or show the window does nothing here, so the window logic
    // runs and keeps its chart state with nothing on screen.
    void setSeries(const std::vector<double>&, const std::vector<double>&, long) override {}
    void showChartState(const ChartState&) override {}
    void redraw() override {}
    void setDragZoom(bool) override {}
    void setPointHotSpots(bool, bool) override {}
    // Image, copy and print requests through this screen all report failure; plot writes its
    // picture through its own ChartAdapter instead.
    bool saveImage(ImageKind, const std::string&, int, int) override { return false; }
    bool copyImage(ImageKind, int, int) override { return false; }
    bool print() override { return false; }
    void setPrintPreview(int) override {}
    void setWindowCaption(const std::string&) override {}
    void setFileInfo(const std::string&) override {}
    void setStatusBox(bool, const std::string&) override {}
    void showSubGraphMenus(bool) override {}
    void showVodMenus(bool) override {}
    void showWindow() override {}
    void minimize() override {}
    bool minimized() const override { return false; }
    void restoreNormal() override {}
    void takeFocus() override {}
    void unload() override {}
};

// Inherited by PlotWindow ahead of GraphWindowLogic, so the screen is constructed first and is
// already alive when the logic's constructor receives a reference to it; swapping the base order
// would hand over an unconstructed object.
struct NoScreenHolder {
    NoScreen screen;
};

class PlotWindow : private NoScreenHolder, public GraphWindowLogic {
public:
    PlotWindow() : GraphWindowLogic(NoScreenHolder::screen) {}
};

// Graph windows that keep their chart state; every other window is absent.
class PlotShell final : public HeadlessShell {
public:
    // Registers this shell with the registry, so graph windows made while a data set opens come
    // through createGraphWindow and end up in windows.
    PlotShell() : HeadlessShell(DataSetRegistry::plotFileToLoad()) {
        DataSetRegistry::setGraphShell(this);
    }
    // Data sets close while this shell is still registered; after that the pointers kept in
    // windows no longer refer to live windows.
    ~PlotShell() override {
        DataSetRegistry::closeAllDataSets();
        DataSetRegistry::setGraphShell(nullptr);
    }
    PlotShell(const PlotShell&) = delete;
    PlotShell& operator=(const PlotShell&) = delete;

    // Keeps a plain pointer before ownership passes to the caller, so plot can later find the
    // window that shows a given graph.
    std::unique_ptr<GraphWindowInterface> createGraphWindow() override {
        auto w = std::make_unique<PlotWindow>();
        windows.push_back(w.get());
        return w;
    }

    // Windows in creation order (owned by their graph objects while the data set is open).
    std::vector<PlotWindow*> windows;
};

// Messages of the opening go to standard error; questions are answered No.
class PlotInteraction final : public UnattendedInteraction {
public:
    // Drops the opening's own success report and turns each CR or LF into a space, so every
    // message prints as a single line on standard error.
    void showMessage(const std::string&, const std::string& text) override {
        if (text != "All graphs drawn.") {
            std::string line = text;
            for (char& c : line) {
                if (c == '\r' || c == '\n') {
                    c = ' ';
                }
            }
            printError(line);
        }
    }
};

// Defaults: graph 1, the channel graph, drawn at 1024 by 768 pixels; from and to stay empty unless
// both are given.
struct PlotOptions {
    std::string set;
    long graph = 1;
    std::optional<double> from, to;
    std::string output;
    int width = 1024;
    int height = 768;
};

// All checks on the options come before Qt starts, so bad usage exits with BadUsage without
// opening the data set.
int plot(const PlotOptions& o) {
    ChartAdapter::Format format{};
    if (!ChartAdapter::formatOfPath(o.output, format)) {
        printError("--output must end in .png, .jpg, .bmp, .svg or .pdf: " + o.output);
        return ExitCode::BadUsage;
    }
    // One of the two alone is refused; --from 3 with no --to fails here.
    if (o.from.has_value() != o.to.has_value()) {
        printError("--from and --to go together");
        return ExitCode::BadUsage;
    }
    // Refuses NaN or infinite times, and equal times such as --from 2 --to 2, which leave no span
    // to show.
    if (o.from && !(std::isfinite(*o.from) && std::isfinite(*o.to) && *o.from != *o.to)) {
        printError("--from and --to must be two different finite times");
        return ExitCode::BadUsage;
    }
    if (o.width < 16 || o.height < 16 || o.width > 20000 || o.height > 20000) {
        printError("--width and --height must lie between 16 and 20000 pixels");
        return ExitCode::BadUsage;
    }

    // Charts are widgets; without a display they draw on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps references to argc and argv, which must stay valid for as
    // long as the application exists.
    static int argc = 1;
    static char name[] = "qn2";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    PlotInteraction ui;
    PlotShell shell;
    // The reading readSet returns is held until plot returns.
    const std::unique_ptr<SetReading> reading = readSet(o.set);
    if (!DataSetRegistry::openDataSet(o.set, true)) {
        printError("cannot open the data set " + o.set + ": " +
                   DataSetRegistry::lastOpeningFailure());
        return ExitCode::Failed;
    }
    // The data set opened last has the highest number, which equals the count, since numbers start
    // at 1.
    DataSet* ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    warnIfNotFullyDownloaded(o.set);
    if (!ds->rawDataOpen()) {
        printError("the raw data of " + o.set + " cannot be read");
        return ExitCode::Failed;
    }
    Graph* g = ds->graph(o.graph);
    PlotWindow* window = nullptr;
    // Finds the window whose graph is g; if g is null, no window matches and the check below
    // reports the graph as missing.
    for (PlotWindow* w : shell.windows) {
        if (g && w->graph() == g) {
            window = w;
        }
    }
    if (!g || !window) {
        printError("graph " + std::to_string(o.graph) + " does not exist or is deleted");
        return ExitCode::Failed;
    }

    // Starts from the chart state the window logic built on opening, so without --from the picture
    // shows what the graph window would show.
    ChartState state = window->chartState();
    if (o.from) {
        // Either order, as the windows take two times.
        const double from = std::min(*o.from, *o.to), to = std::max(*o.from, *o.to);
        g->resetPlotPtsChannel(from, to, true, false);
        double ymin = -1, ymax = 1;
        // Fails when no plotted point lies between the two times; otherwise ymin and ymax are
        // filled in, and the starting values of -1 and 1 are replaced.
        if (!GraphView::valueRangeIn(g->X(), g->Y(), g->plotCount(), from, to, ymin, ymax)) {
            printError("no data between --from and --to");
            return ExitCode::Failed;
        }
        // The shown range is the one firstDisplayRange derives from the time span and the data's
        // value range, not the bare span.
        const GraphView::Range r = GraphView::firstDisplayRange({from, to, ymin, ymax}, true);
        state.hasRange = true;
        state.xmin = r.xmin;
        state.xmax = r.xmax;
        state.ymin = r.ymin;
        state.ymax = r.ymax;
    }
    ChartAdapter chart;
    // Sizing the widget to the requested size before the series and state are set lets the chart
    // lay out at the size it is saved at.
    chart.widget()->resize(o.width, o.height);
    chart.setSeries(g->X(), g->Y(), g->plotCount());
    chart.setState(state);
    // Written as the exports are: under a temporary name, renamed only when complete.
    try {
        // Throws NumberedError, handled below as a write failure, when the output path is not
        // acceptable for this data set.
        DataExport::checkExportTarget(*ds, o.output);
        ExportFile file(o.output);
        // The picture is saved under the temporary name, and commit is reached only after the save
        // has succeeded.
        file.releaseForWriter();
        if (!chart.save(file.temporaryName(), format, o.width, o.height)) {
            printError("cannot write " + o.output);
            return ExitCode::Failed;
        }
        file.commit();
    } catch (const NumberedError& e) {
        // The write fails with the error's own description appended to the path.
        printError("cannot write " + o.output + ": " + e.description());
        return ExitCode::Failed;
    }
    return ExitCode::Ok;
}

} // namespace

// Options live in a shared_ptr captured by the callback, so they outlive this function for as long
// as the parser can fill them.
void addPlotCommands(CLI::App& app, int& rc) {
    auto o = std::make_shared<PlotOptions>();
    CLI::App* sub = app.add_subcommand("plot", findDrawingCommand("plot")->summary);
    sub->add_option("SET", o->set, "the data set's set file (.qn2)")->required();
    sub->add_option("--graph", o->graph, "graph number (1 is the channel graph)")
        ->capture_default_str();
    sub->add_option("--from", o->from, "start of the time range shown, in the data set's unit");
    sub->add_option("--to", o->to, "end of the time range shown");
    sub->add_option("--output", o->output, "picture file: .png, .jpg, .bmp, .svg or .pdf")
        ->required();
    sub->add_option("--width", o->width, "width in pixels")->capture_default_str();
    sub->add_option("--height", o->height, "height in pixels")->capture_default_str();
    // rc is set only when the plot subcommand was actually given and its callback runs.
    sub->callback([o, &rc] { rc = runCommand([o] { return plot(*o); }); });
}
