/*
 * Sits between a data source and an optional window, so every window call is guarded and a graph
 * with no window still serves data and point edits. setUp builds the 1-based X and Y series,
 * following either the sub-graph path or the channel-graph path, hands them to the window with
 * first-display limits and composes the information line. cache_ records the time range, point
 * count and thinning of the held series. resetPlotPtsChannel uses it to decide whether a new range
 * needs a refill. Point edits are checked against that count, stored through the source first and
 * only then written into the local series.
 */
#include "core/graph/Graph.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"
#include "core/graph/GraphBroker.h"
#include "core/graph/GraphCodes.h"
#include "core/graph/GraphView.h"
#include "core/graph/SeriesThinning.h"

#include <algorithm>
#include <utility>

// Keeps the two markers equal, so a removed point and a thinning gap carry the same value and are
// skipped alike, for example by GraphView::valueRangeIn, which tests -9999.19.
static_assert(Graph::RemovedMarker == SeriesThinning::GapMarker,
              "a gap in a series is drawn as a removed point is");

Graph::Graph(GraphDataSource& source, std::unique_ptr<GraphWindowInterface> window)
    : window_(std::move(window)), data_(&source) {}

Graph::~Graph() = default;

void Graph::setGraphAndDataSetNr(long graphNr, long dataSetNr) {
    graphNr_ = graphNr;
    dataSetNr_ = dataSetNr;
    if (window_) {
        window_->setParentObject(this);
    }
}

void Graph::setGraphBroker(GraphBroker* broker) {
    broker_ = broker;
}

void Graph::setUp(const std::string& setFileName) {
    if (isEvent_) {
        setupSubGraph();
    } else {
        setupChannelGraph();
    }
    // Read from graph 1's section whatever this graph's number is, so every graph of the set shows
    // the channel graph's unit resistance.
    const double unitRes = data_->getGraphIniValueDefault(1, "Unit resistance", 0.0);
    bool metres = false, unitSet = false;
    data_->curSetFeetOrMetres(metres, unitSet);
    // With a unit known the line reads the file name, "VOD test", the resistance formatted by
    // "0.0#" and "ohms/m" or "ohms/ft"; otherwise it stops after "VOD test".
    if (unitSet) {
        fileInfo_ = setFileName + "  VOD test  " + formatNumber(unitRes, "0.0#") + " ohms/" +
                    (metres ? "m" : "ft");
    } else {
        fileInfo_ = setFileName + "  VOD test";
    }
    if (const std::string note = data_->dataNote(); !note.empty()) {
        fileInfo_ += "  (" + note + ")";
    }
    if (window_) {
        window_->setCurrentFileInfo(fileInfo_);
    }
}

void Graph::setupChannelGraph() {
    if (window_) {
        window_->initGraph(this, dataSetNr_, graphNr_);
    }
    long count = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (data_->seriesAtOpening()) {
        // The channel graph takes the whole recording, up to 130384 points.
        data_->setPlotDataMaxMinAll(graphNr_, x_, y_, ChannelGraphPointLimit, count, xmin, xmax,
                                    ymin, ymax);
        // The cache covers the data's own time extent; skipped is set from 32596 points up, so any
        // later resetPlotPtsChannel refills such a series, even for a range inside it.
        cache_ = {count, xmin, xmax, true, count >= UnthinnedCountLimit};
    } else {
        // Built by the first replot (the cache is not valid).
        cache_ = {0, 0, 0, false, false};
    }
    // An empty series (0..0) becomes -1..1 here; a series 0.2..0.8 becomes -1..1 as well.
    GraphView::channelGraphYLimits(ymin, ymax);
    if (window_) {
        window_->load();
        window_->setCaption("QN2 Original ");
        window_->setData(x_, y_, count, xmin, xmax, ymin, ymax);
    }
}

void Graph::setupSubGraph() {
    // getGraphIniValue throws NumberedError when a key is absent, so a sub-graph without stored
    // times fails setUp here.
    const double start = data_->getGraphIniValue(graphNr_, "StartTimeInMilliSec");
    const double end = data_->getGraphIniValue(graphNr_, "EndTimeMilliSec");
    const std::string title = data_->getGraphIniStrDefault(graphNr_, "EventTitle", "");
    long count = 0;
    bool thinned = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (data_->seriesAtOpening()) {
        data_->setPlotDataMaxMinTimes(graphNr_, x_, y_, SubGraphPointLimit, count, start, end,
                                      thinned, xmin, xmax, ymin, ymax);
        // Unlike the channel graph, the cache range is the stored start and end, not the extent of
        // the returned points.
        cache_ = {count, start, end, true, thinned};
    } else {
        cache_ = {0, start, end, false, false};
    }
    // A stored Y range (flag "YS", limits Y1 and Y2) replaces the data's range.
    if (data_->getGraphIniBool(graphNr_, "YS")) {
        ymin = data_->getGraphIniValue(graphNr_, "Y1");
        ymax = data_->getGraphIniValue(graphNr_, "Y2");
    }
    // Checked after "YS", so the open/closed display wins over a stored Y range.
    if (data_->showOpenClosedCircuit(graphNr_)) {
        setGraphString(GraphString::YAxisTitle, "Connection  1=closed  0=open");
        ymin = -1.1;
        ymax = 2.0;
    }
    if (window_) {
        window_->load();
        window_->setCurRootCaption(title);
        window_->initGraph(this, dataSetNr_, graphNr_);
        // X limits given to the window are the stored times, not the data's xmin and xmax.
        window_->setData(x_, y_, count, start, end, ymin, ymax);
    }
}

long Graph::nextAnnotationNr() {
    // A read-only set file keeps answering the same number; the count kept here still
    // advances, so that a line's ends and its label never share a number.
    long fromFile = 0;
    // A failed read counts as 0, so the result is then simply the previous number plus one.
    try {
        fromFile = data_->getNextGraphIniLong(graphNr_, "NrAnnotations");
    } catch (const NumberedError&) {
        fromFile = 0;
    }
    // With a file that answers 5 every time: the first call gives max(5, 1) = 5 and the second
    // gives max(5, 6) = 6.
    lastAnnotationNr_ = std::max(fromFile, lastAnnotationNr_ + 1);
    return lastAnnotationNr_;
}

double Graph::graphValue(long code) {
    switch (code) {
    case GraphValue::XMin:
    case GraphValue::XMax:
    case GraphValue::YMin:
    case GraphValue::YMax:
        // The range is the window's current zoom; with no window these codes answer 0.
        return window_ ? window_->chartValue(code) : 0.0;
    case GraphValue::Channel:
        return static_cast<double>(channelNr_);
    default:
        return 0.0;
    }
}

std::string Graph::getGraphString(long code) {
    switch (code) {
    case GraphString::MainTitle:
    case GraphString::SubTitle:
    case GraphString::XAxisTitle:
        return window_ ? window_->chartString(code) : std::string();
    case GraphString::YUnits:
        return yUnits();
    default:
        return {};
    }
}

void Graph::setGraphString(long code, const std::string& text) {
    // Relies on MainTitle..YAxisTitle being 222..225 in a row, which leaves EventTitle and YUnits
    // out.
    if (window_ && code >= GraphString::MainTitle && code <= GraphString::YAxisTitle) {
        window_->setChartString(code, text);
    }
}

std::string Graph::vodUnits() {
    return data_->channelUnits();
}

std::string Graph::yUnits() {
    std::string unit;
    bool found = false;
    data_->distanceUnitVod(unit, found);
    return found ? unit : "Unknown m or ft";
}

std::string Graph::quantityUnitText() {
    return data_->quantityUnitStrPlmVod(static_cast<int>(channelNr_));
}

std::string Graph::curTimeUnits() {
    return data_->timeUnits();
}

std::string Graph::prefix() {
    return data_->multiFileGraphPrefix();
}

std::string Graph::plotFile() {
    return data_->getEventPlotName(eventNr_);
}

std::string Graph::getJpgFileName() {
    return data_->graphFileName(graphNr_, ".jpg");
}

std::string Graph::getBmpFileName() {
    return data_->graphFileName(graphNr_, ".bmp");
}

// Vector pictures are SVG on this platform.
std::string Graph::getMetaFileName() {
    return data_->graphFileName(graphNr_, ".svg");
}

void Graph::resetPlotPtsChannel(double startTime, double stopTime, bool forceReplot,
                                bool refreshGraph) {
    // Refill when the new range reaches outside the cached one, when the cached count is above
    // 32596, when the cache is not valid, when the last fill was thinned, or on request. Example:
    // a cache of 0..100 holding 20000 unthinned points and a request for 10..50 keeps the series;
    // a request for -5..50 refills it.
    const bool replot = startTime < cache_.start || stopTime > cache_.stop ||
                        cache_.count > UnthinnedCountLimit || !cache_.valid || cache_.skipped ||
                        forceReplot;
    if (!replot) {
        cache_.valid = true;
        return;
    }
    // Sub-graphs are limited to 65192 points and channel graphs to 130384.
    const long limit = isEvent_ ? SubGraphPointLimit : ChannelGraphPointLimit;
    long count = 0;
    bool thinned = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    data_->setPlotDataMaxMinTimes(graphNr_, x_, y_, limit, count, startTime, stopTime, thinned,
                                  xmin, xmax, ymin, ymax);
    cache_.skipped = thinned;
    if (window_) {
        window_->reSetData(x_, y_, count, refreshGraph);
    }
    cache_.count = count;
    // From here the cache covers exactly the requested times, whatever times the returned points
    // have.
    cache_.start = startTime;
    cache_.stop = stopTime;
    cache_.valid = true;
}

void Graph::checkIndex(long index) const {
    // Index 0 is unused, so a valid index must be from 1 to count and must also be below the
    // vector's size.
    if (index < 1 || index > cache_.count || index >= static_cast<long>(y_.size())) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::Graph,
                            "Point index " + std::to_string(index) + " is outside the series");
    }
}

void Graph::get1Pt(long index, double& x, double& y) const {
    checkIndex(index);
    x = x_[static_cast<std::size_t>(index)];
    y = y_[static_cast<std::size_t>(index)];
}

void Graph::get2Pts(long index1, long index2, double& x1, double& y1, double& x2,
                    double& y2) const {
    // If the second index is bad, the first point has already been written to x1 and y1 when the
    // exception leaves.
    get1Pt(index1, x1, y1);
    get1Pt(index2, x2, y2);
}

void Graph::removePt(double x, long index) {
    checkIndex(index);
    // The source stores the correction first; if it throws, the local series stays unchanged.
    data_->storeRemovedPt(x, graphNr_, channelNr_);
    y_[static_cast<std::size_t>(index)] = RemovedMarker;
}

void Graph::movePt(double x, double yNew, long index) {
    checkIndex(index);
    data_->storeMovedPt(graphNr_, channelNr_, x, yNew);
    y_[static_cast<std::size_t>(index)] = yNew;
}

void Graph::setAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    if (window_) {
        window_->resetAxisLimits(xmin, ymin, xmax, ymax);
    }
    // Refills only for the new X range without forcing; ymin and ymax go to the window alone.
    resetPlotPtsChannel(xmin, xmax, false, true);
}

void Graph::saveStartEndTimes(double startTime, double endTime, double startY, double endY) {
    data_->saveNewStartEndTimes(graphNr_, startTime, endTime);
    data_->saveNewStartEndYvalues(graphNr_, startY, endY);
}

void Graph::processGraphMsg(long code) {
    if (window_) {
        window_->processMsg(code);
    }
}

void Graph::setAsCurGraph(const std::string&) {
    data_->graphBecameCurrent(graphNr_);
}

void Graph::closeGraph() {
    // A window the user already closed, or a missing one, is dropped without exitClose.
    if (closedByUser_ || !window_) {
        window_.reset();
        return;
    }
    try {
        window_->exitClose();
    } catch (const std::exception&) {
        // A window that fails to close is dropped all the same.
    }
    window_.reset();
}

void Graph::processEdit(const GraphEdit& edit) {
    if (window_) {
        window_->processEdit(edit);
    }
}

void Graph::processEditTitle(const TitleEdit& edit) {
    if (window_) {
        window_->processEditTitle(edit);
    }
}

void Graph::deleteCurGraph() {
    data_->deleteGraph(graphNr_);
}

// The source may destroy this graph before returning, so nothing may touch members after this
// call.
void Graph::exitGraphs() {
    data_->exitGraphsToIntro();
}

void Graph::analyzeFile() {
    data_->exitGraphsToOpenSet();
}

void Graph::exportAllChannelAscii(bool& exported) {
    // Stays false when no broker is set or the broker has no handler.
    exported = false;
    if (broker_) {
        broker_->exportAllChannelAsciiGb(graphNr_, exported);
    }
}
