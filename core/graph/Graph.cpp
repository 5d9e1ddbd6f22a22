#include "core/graph/Graph.h"

#include "core/graph/GraphCodes.h"
#include "core/graph/GraphView.h"
#include "core/graph/SeriesThinning.h"
#include "core/graph/GraphBroker.h"
#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"

#include <algorithm>
#include <utility>

static_assert(Graph::RemovedMarker == SeriesThinning::GapMarker,
              "a gap in a series is drawn as a removed point is");

Graph::Graph(GraphDataSource& source, std::unique_ptr<GraphWindowInterface> window)
    : window_(std::move(window)), data_(&source) {}

Graph::~Graph() = default;

void Graph::SetGraphAndDataSetNr(long graphNr, long dataSetNr) {
    graphNr_ = graphNr;
    dataSetNr_ = dataSetNr;
    if (window_) {
        window_->SetParentObject(this);
    }
}

void Graph::SetGraphBroker(GraphBroker* broker) {
    broker_ = broker;
}

void Graph::Setup(const std::string& setFileName) {
    if (isEvent_) {
        setupSubGraph();
    } else {
        setupChannelGraph();
    }
    const double unitRes = data_->dGetGraphIniValueDefault(1, "Unit resistance", 0.0);
    bool metres = false, unitSet = false;
    data_->GetCurSetFtorM(metres, unitSet);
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
        window_->SetCurrentFileInfo(fileInfo_);
    }
}

void Graph::setupChannelGraph() {
    if (window_) {
        window_->InitGraph(this, dataSetNr_, graphNr_);
    }
    long count = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (data_->bSeriesAtOpening()) {
        data_->SetPlotDataMaxMinAll(graphNr_, x_, y_, ChannelGraphPointLimit, count, xmin, xmax,
                                    ymin, ymax);
        cache_ = {count, xmin, xmax, true, count >= UnthinnedCountLimit};
    } else {
        // Built by the first replot (the cache is not valid).
        cache_ = {0, 0, 0, false, false};
    }
    GraphView::channelGraphYLimits(ymin, ymax);
    if (window_) {
        window_->Load();
        window_->SetCaption("QN2 Original ");
        window_->SetData(x_, y_, count, xmin, xmax, ymin, ymax);
    }
}

void Graph::setupSubGraph() {
    const double start = data_->dGetGraphIniValue(graphNr_, "StartTimeInMilliSec");
    const double end = data_->dGetGraphIniValue(graphNr_, "EndTimeMilliSec");
    const std::string title = data_->sGetGraphIniStrDefault(graphNr_, "EventTitle", "");
    long count = 0;
    bool thinned = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (data_->bSeriesAtOpening()) {
        data_->SetPlotDataMaxMinTimes(graphNr_, x_, y_, SubGraphPointLimit, count, start, end,
                                      thinned, xmin, xmax, ymin, ymax);
        cache_ = {count, start, end, true, thinned};
    } else {
        cache_ = {0, start, end, false, false};
    }
    if (data_->bGetGraphIniBool(graphNr_, "YS")) {
        ymin = data_->dGetGraphIniValue(graphNr_, "Y1");
        ymax = data_->dGetGraphIniValue(graphNr_, "Y2");
    }
    if (data_->bShowOpenClosedCircuit(graphNr_)) {
        G_SetGraphStr(GraphString::YAxisTitle, "Connection  1=closed  0=open");
        ymin = -1.1;
        ymax = 2.0;
    }
    if (window_) {
        window_->Load();
        window_->SetCurRootCaption(title);
        window_->InitGraph(this, dataSetNr_, graphNr_);
        window_->SetData(x_, y_, count, start, end, ymin, ymax);
    }
}

long Graph::lNextAnnotationNr() {
    // A read-only set file keeps answering the same number; the count kept here still
    // advances, so that a line's ends and its label never share a number.
    long fromFile = 0;
    try {
        fromFile = data_->lGetNextGraphIniLong(graphNr_, "NrAnnotations");
    } catch (const NumberedError&) {
        fromFile = 0;
    }
    lastAnnotationNr_ = std::max(fromFile, lastAnnotationNr_ + 1);
    return lastAnnotationNr_;
}

double Graph::dGraphValue(long code) {
    switch (code) {
    case GraphValue::XMin:
    case GraphValue::XMax:
    case GraphValue::YMin:
    case GraphValue::YMax:
        return window_ ? window_->dGraphValuePE(code) : 0.0;
    case GraphValue::Channel:
        return static_cast<double>(channelNr_);
    default:
        return 0.0;
    }
}

std::string Graph::sGetGraphString(long code) {
    switch (code) {
    case GraphString::MainTitle:
    case GraphString::SubTitle:
    case GraphString::XAxisTitle:
        return window_ ? window_->sGraphValuePE(code) : std::string();
    case GraphString::YUnits:
        return sYunits();
    default:
        return {};
    }
}

void Graph::G_SetGraphStr(long code, const std::string& text) {
    if (window_ && code >= GraphString::MainTitle && code <= GraphString::YAxisTitle) {
        window_->SetGraphStrPE(code, text);
    }
}

std::string Graph::sVODunits() {
    return data_->sChannelUnits();
}

std::string Graph::sYunits() {
    std::string unit;
    bool found = false;
    data_->GetDistanceUnitVOD(unit, found);
    return found ? unit : "Unknown m or ft";
}

std::string Graph::sQUstr() {
    return data_->sQuantityUnitStrPlmVod(static_cast<int>(channelNr_));
}

std::string Graph::sCurTimeUnits() {
    return data_->sTimeUnits();
}

std::string Graph::sGetPrefix() {
    return data_->sMultiFileGraphPrefix();
}

std::string Graph::sPlotFile() {
    return data_->sGetEventPlotName(eventNr_);
}

std::string Graph::sGetJpgFileName() {
    return data_->sGraphFileName(graphNr_, ".jpg");
}

std::string Graph::sGetBmpFileName() {
    return data_->sGraphFileName(graphNr_, ".bmp");
}

// Vector pictures are SVG on this platform.
std::string Graph::sGetMetaFileName() {
    return data_->sGraphFileName(graphNr_, ".svg");
}

void Graph::ResetPlotPtsChannel(double startTime, double stopTime, bool forceReplot,
                                   bool refreshGraph) {
    const bool replot = startTime < cache_.start || stopTime > cache_.stop ||
                        cache_.count > UnthinnedCountLimit || !cache_.valid || cache_.skipped ||
                        forceReplot;
    if (!replot) {
        cache_.valid = true;
        return;
    }
    const long limit = isEvent_ ? SubGraphPointLimit : ChannelGraphPointLimit;
    long count = 0;
    bool thinned = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    data_->SetPlotDataMaxMinTimes(graphNr_, x_, y_, limit, count, startTime, stopTime, thinned,
                                  xmin, xmax, ymin, ymax);
    cache_.skipped = thinned;
    if (window_) {
        window_->ReSetData(x_, y_, count, refreshGraph);
    }
    cache_.count = count;
    cache_.start = startTime;
    cache_.stop = stopTime;
    cache_.valid = true;
}

void Graph::checkIndex(long index) const {
    if (index < 1 || index > cache_.count || index >= static_cast<long>(y_.size())) {
        throw NumberedError(9, "Graph Object",
                            "Point index " + std::to_string(index) + " is outside the series");
    }
}

void Graph::Get1Pt(long index, double& rdX, double& rdY) const {
    checkIndex(index);
    rdX = x_[static_cast<std::size_t>(index)];
    rdY = y_[static_cast<std::size_t>(index)];
}

void Graph::Get2Pts(long index1, long index2, double& rdX1, double& rdY1, double& rdX2,
                       double& rdY2) const {
    Get1Pt(index1, rdX1, rdY1);
    Get1Pt(index2, rdX2, rdY2);
}

void Graph::RemovePt(double x, long index) {
    checkIndex(index);
    data_->StoreRemovedPt(x, graphNr_, channelNr_);
    y_[static_cast<std::size_t>(index)] = RemovedMarker;
}

void Graph::MovePt(double x, double yNew, long index) {
    checkIndex(index);
    data_->StoreMovedPt(graphNr_, channelNr_, x, yNew);
    y_[static_cast<std::size_t>(index)] = yNew;
}

void Graph::SetAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    if (window_) {
        window_->ResetAxisLimits(xmin, ymin, xmax, ymax);
    }
    ResetPlotPtsChannel(xmin, xmax, false, true);
}

void Graph::SaveStartEndTimes(double startTime, double endTime, double startY, double endY) {
    data_->SaveNewStartEndTimes(graphNr_, startTime, endTime);
    data_->SaveNewStartEndYvalues(graphNr_, startY, endY);
}

void Graph::ProcessGraphMsg(long code) {
    if (window_) {
        window_->ProcessMsg(code);
    }
}

void Graph::SetAsCurGraph(const std::string&) {
    data_->GraphBecameCurrent(graphNr_);
}

void Graph::CloseGraph() {
    if (closedByUser_ || !window_) {
        window_.reset();
        return;
    }
    try {
        window_->ExitClose();
    } catch (...) {
        // A window that fails to close is dropped all the same.
    }
    window_.reset();
}

void Graph::ProcessEdit(const GraphEdit& edit) {
    if (window_) {
        window_->ProcessEdit(edit);
    }
}

void Graph::ProcessEditTitle(const TitleEdit& edit) {
    if (window_) {
        window_->ProcessEditTitle(edit);
    }
}

void Graph::DeleteCurGraph() {
    data_->DeleteGraph(graphNr_);
}

void Graph::ExitGraphs() {
    data_->ExitGraphsToIntro();
}

void Graph::AnalyzeFile() {
    data_->ExitGraphsToOpenSet();
}

void Graph::ExportAllChannelAscii(bool& rbExported) {
    rbExported = false;
    if (broker_) {
        broker_->ExportAllChannelAscii_GB(graphNr_, rbExported);
    }
}
