/*
 * Records in plain fields what a screen window would show, so callers can query a graph's titles,
 * ranges and counts. initGraph and setParentObject tie it to its graph; load takes titles from the
 * plot file named at that moment; setData sets the padded view range and, for a main graph, fixed
 * titles; later calls adjust the range, point count and titles.
 */
#include "core/registry/HeadlessGraphWindow.h"

#include "core/base/Messages.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphCodes.h"
#include "core/graph/GraphView.h"
#include "core/registry/ChartState.h"

void HeadlessGraphWindow::initGraph(Graph* graph, long dataSetNr, long graphNr) {
    graph_ = graph;
    dataSetNr_ = dataSetNr;
    graphNr_ = graphNr;
    initialised_ = true;
}

void HeadlessGraphWindow::load() {
    loaded_ = true;
    // The name is read through the stored reference now, not when the window was made;
    // loadedFromPlotFile_ says only that a name was given, even if PlotFile::load then fails.
    plotFile_ = plotFileToLoad_;
    loadedFromPlotFile_ = !plotFile_.empty();
    ChartState state;
    if (loadedFromPlotFile_ && PlotFile::load(plotFile_, state)) {
        titles_[0] = state.mainTitle;
        titles_[1] = state.subTitle;
        titles_[2] = state.xAxisTitle;
        titles_[3] = state.yAxisTitle;
    } else {
        // On this path the main title and subtitle keep whatever they held before.
        titles_[2] = "Time (ms)";
        titles_[3] = "Distance";
    }
}

void HeadlessGraphWindow::setCurRootCaption(const std::string& caption) {
    rootCaption_ = caption;
    caption_ = (graph_ ? graph_->prefix() : std::string()) + caption;
}

void HeadlessGraphWindow::setData(const std::vector<double>&, const std::vector<double>&, long n,
                                  double xmin, double xmax, double ymin, double ymax) {
    n_ = n;
    dataXmin_ = xmin;
    dataXmax_ = xmax;
    const bool sub = graph_ && graph_->isEventGraph();
    // The view range is the padded one from firstDisplayRange; the raw X range stays apart in
    // dataXmin_ and dataXmax_.
    const auto r = GraphView::firstDisplayRange({xmin, xmax, ymin, ymax}, sub);
    xmin_ = r.xmin;
    xmax_ = r.xmax;
    ymin_ = r.ymin;
    ymax_ = r.ymax;
    // For a graph that is not an event graph this replaces any titles load took from a plot file.
    if (!sub && graph_) {
        titles_[0] = "QuenloII VOD Data";
        titles_[1].clear();
        titles_[2] = "Time (" + graph_->curTimeUnits() + ")";
        titles_[3] = graph_->quantityUnitText();
        caption_ = "Original VOD";
    }
}

void HeadlessGraphWindow::reSetData(const std::vector<double>&, const std::vector<double>&, long n,
                                    bool) {
    // Only the point count changes; the view range stays as setData or resetAxisLimits left it.
    n_ = n;
    ++resetDataCalls_;
}

void HeadlessGraphWindow::resetAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    xmin_ = xmin;
    ymin_ = ymin;
    xmax_ = xmax;
    ymax_ = ymax;
}

void HeadlessGraphWindow::setYaxis() {
    if (graph_) {
        titles_[3] = " " + graph_->quantityUnitText();
    }
}

double HeadlessGraphWindow::chartValue(long code) {
    switch (code) {
    case GraphValue::XMin:
        return xmin_;
    case GraphValue::XMax:
        return xmax_;
    case GraphValue::YMin:
        return ymin_;
    case GraphValue::YMax:
        return ymax_;
    default:
        return 0.0;
    }
}

std::string HeadlessGraphWindow::chartString(long code) {
    if (code >= GraphString::MainTitle && code <= GraphString::YAxisTitle) {
        // Relies on the four title codes being consecutive from MainTitle: MainTitle + 2 reads
        // titles_[2], the X axis title; other codes answer empty.
        return titles_[code - GraphString::MainTitle];
    }
    return {};
}

void HeadlessGraphWindow::setChartString(long code, const std::string& text) {
    if (code >= GraphString::MainTitle && code <= GraphString::YAxisTitle) {
        titles_[code - GraphString::MainTitle] = text;
    }
}
