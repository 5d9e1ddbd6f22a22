/*
 * Keeps the chart state and mouse modes of one graph window, and turns the graph object's calls,
 * toolbar messages, clicks and dialog edits into changes to that state and calls on the view.
 * Ranges, titles and annotations live in state_, zoom steps in history_, and the picking state in
 * mode_, pointSelection_, dragZoom_, picked_ and lineEndCount_. Changes to state_ reach the screen
 * through view_.showChartState followed by a redraw. A two-point function is started by a command
 * that sets the mode and point selection; mouseClicked then collects two point numbers, and
 * finishTwoPointFunction draws a line annotation and returns to NormalMouse. The points box's
 * functions take their two points from PointPicking in handleSelected2ptFunction instead. graph_
 * stays null until initGraph, and many paths check it first.
 */
#include "core/graphwindow/GraphWindowLogic.h"

#include "core/analysis/DataExport.h"
#include "core/analysis/GraphVodAnalysis.h"
#include "core/analysis/TwoPointCalc.h"
#include "core/base/Messages.h"
#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphCodes.h"
#include "core/graph/TwoPointTexts.h"
#include "core/registry/DataSetRegistry.h"
#include "core/registry/GraphShell.h"
#include "core/registry/PointPicking.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr long Red = 255;
constexpr long Black = 0;
// Annotation numbers far beyond the list come from a damaged "NrAnnotations"; they are
// appended instead of growing the list without bound.
constexpr long MaxAnnotationGap = 10000;

void showMessage(const std::string& text) {
    Messages::showMessage(text);
}

// distanceUnitVod fills unit and found; a unit the data set does not report becomes an empty
// string.
std::string distanceUnit(DataSet& ds) {
    std::string unit;
    bool found = false;
    ds.distanceUnitVod(unit, found);
    return found ? unit : std::string();
}

// The statistics of a regression VOD for its label's tip; empty when they cannot be had.
std::string regressionTip(DataSet& ds, long graphNr, double t1, double t2) {
    // The steadiness text is added only when the statistics text is not empty and steadiness
    // succeeded. A NumberedError yields an empty tip, so the line is still drawn, just without a
    // tip.
    try {
        const auto s = GraphVodAnalysis::regression(ds, graphNr, t1, t2);
        const auto steady = GraphVodAnalysis::steadiness(ds, graphNr, t1, t2);
        std::string tip = GraphVodAnalysis::statisticsText(s, distanceUnit(ds));
        if (!tip.empty() && steady.ok) {
            tip += "\n" + VodStatistics::steadinessText(steady);
        }
        return tip;
    } catch (const NumberedError&) {
        return {};
    }
}

// The quantisation bound of a two-point VOD for its label's tip.
std::string twoPointTip(DataSet& ds, long graphNr, double t1, double t2) {
    try {
        const auto b = GraphVodAnalysis::twoPointBound(ds, graphNr, t1, t2);
        // A bound that is not ok gives an empty tip rather than a misleading number.
        if (!b.ok) {
            return {};
        }
        // snprintf truncates at 95 characters. relative is scaled to percent and "%%" prints a
        // percent sign, so relative 0.0123 prints as 1.23 followed by a percent sign.
        char buf[96];
        std::snprintf(buf, sizeof buf, "Quantisation bound \xC2\xB1%.1f (\xC2\xB1%.2f %%)", b.bound,
                      b.relative * 100);
        std::string tip = buf;
        if (b.warning) {
            tip += "\n" + VodStatistics::twoPointWarning(b);
        }
        return tip;
    } catch (const NumberedError&) {
        return {};
    }
}

} // namespace

const char* const GraphWindowLogic::NotAvailable = "This function is not available yet.";

GraphWindowLogic::GraphWindowLogic(GraphWindowView& view) : view_(view) {}

int GraphWindowLogic::activationDepth() {
    return DataSetRegistry::activationDepth();
}

// Only an event graph counts as a sub-graph; with no graph this is false.
bool GraphWindowLogic::isSubGraph() const {
    return graph_ && graph_->isEventGraph();
}

GraphView::Range GraphWindowLogic::currentRange() const {
    return {state_.xmin, state_.xmax, state_.ymin, state_.ymax};
}

// ---------------------------------------------------------------------------------------------
// What the graph object calls

void GraphWindowLogic::initGraph(Graph* graph, long dataSetNr, long graphNr) {
    // Only stores the graph and its numbers; nothing is shown until setData.
    graph_ = graph;
    dataSetNr_ = dataSetNr;
    graphNr_ = graphNr;
    initialised_ = true;
}

// Same fallback as a missing file: a named plot file that fails to load gets the default axis
// titles, while loadedFromPlotFile_ still reports true.
void GraphWindowLogic::load() {
    const std::string plotFile = DataSetRegistry::plotFileToLoad();
    loadedFromPlotFile_ = !plotFile.empty();
    if (!(loadedFromPlotFile_ && PlotFile::load(plotFile, state_))) {
        state_.xAxisTitle = "Time (ms)";
        state_.yAxisTitle = "Distance";
    }
    printPreview_ = 0;
    view_.showChartState(state_);
}

void GraphWindowLogic::setCaption(const std::string& caption) {
    caption_ = caption;
    view_.setWindowCaption(caption_);
}

void GraphWindowLogic::setCurRootCaption(const std::string& caption) {
    rootCaption_ = caption;
    // The caption is the graph's prefix followed by the root, and the prefix is used only when the
    // graph has a data set. rootCaption_ keeps the bare name.
    caption_ = (graph_ && graph_->dataset() ? graph_->prefix() : std::string()) + caption;
    view_.setWindowCaption(caption_);
}

void GraphWindowLogic::setCurrentFileInfo(const std::string& info) {
    fileInfo_ = info;
    view_.setFileInfo(info);
}

void GraphWindowLogic::setData(const std::vector<double>& x, const std::vector<double>& y, long n,
                               double xmin, double xmax, double ymin, double ymax) {
    n_ = n;
    view_.setSeries(x, y, n);
    const bool sub = isSubGraph();
    // firstDisplayRange chooses the shown range from the data's limits, treating sub-graphs
    // differently, and this range becomes the start of the zoom history.
    const GraphView::Range shown = GraphView::firstDisplayRange({xmin, xmax, ymin, ymax}, sub);
    state_.hasRange = true;
    state_.xmin = shown.xmin;
    state_.xmax = shown.xmax;
    state_.ymin = shown.ymin;
    state_.ymax = shown.ymax;
    // Sub-graphs keep their titles. Channel graphs get the fixed main title, a cleared subtitle,
    // axis titles from the graph's units and the "Original VOD" caption.
    if (sub) {
        view_.showSubGraphMenus(true);
    } else {
        view_.showSubGraphMenus(false);
        state_.mainTitle = "QuenloII VOD Data";
        state_.subTitle.clear();
        if (graph_ && graph_->dataset()) {
            state_.xAxisTitle = "Time (" + graph_->curTimeUnits() + ")";
            state_.yAxisTitle = graph_->quantityUnitText();
        }
        setCaption("Original VOD");
    }
    // VOD menus show when there is no graph or when the graph is a VOD graph.
    view_.showVodMenus(graph_ == nullptr || graph_->isVodGraph());
    fullXmin_ = shown.xmin;
    fullXmax_ = shown.xmax;
    // Resetting history_ to the shown range makes it the range that unzoom and resetToFullRange
    // fall back to.
    history_.reset(shown);
    view_.showChartState(state_);
    view_.redraw();
    view_.showWindow();
}

void GraphWindowLogic::reSetData(const std::vector<double>& x, const std::vector<double>& y, long n,
                                 bool refresh) {
    n_ = n;
    view_.setSeries(x, y, n);
    if (refresh) {
        view_.redraw();
        // Setting redrawn_ lets replot, which clears it before calling resetPlotPtsChannel, skip
        // its own redraw when that call came back here with refresh.
        redrawn_ = true;
    }
}

void GraphWindowLogic::resetAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    // The arguments arrive as xmin, ymin, xmax, ymax and are reordered into Range's xmin, xmax,
    // ymin, ymax.
    setRange({xmin, xmax, ymin, ymax});
}

void GraphWindowLogic::setYaxis() {
    if (graph_) {
        // The title keeps a leading space before the unit text.
        state_.yAxisTitle = " " + graph_->quantityUnitText();
    }
    view_.showChartState(state_);
    view_.redraw();
}

void GraphWindowLogic::processMsg(long code) {
    // Messages after unload are dropped so a closing window is not changed; codes not listed below
    // are ignored.
    if (unloaded_) {
        return;
    }
    switch (code) {
    case GraphMsg::NormalMouse:
        // Each picking command first leaves the current picking state, so two modes never collect
        // clicks at once.
        leavePickingState();
        break;
    case GraphMsg::ZoomGraph:
        menuZoom();
        break;
    case GraphMsg::ShowDataValue:
        leavePickingState();
        mode_ = ShowDataValue;
        setPointSelection(true);
        DataSetRegistry::setToolbarDataCursor();
        break;
    case GraphMsg::DrawArrow:
        leavePickingState();
        enterTwoClickMode(DrawArrow, "Click on the 2 endpoints of the arrow.");
        DataSetRegistry::graphShell().pressTool("DrawArrow");
        break;
    case GraphMsg::UnzoomGraph:
        unzoom();
        DataSetRegistry::resetGraphToolbar();
        break;
    case GraphMsg::DrawLine:
        leavePickingState();
        enterTwoClickMode(DrawLine, "Click on the 2 endpoints of the line.");
        DataSetRegistry::graphShell().pressTool("DrawLine");
        break;
    case GraphMsg::PrintGraph:
        print();
        DataSetRegistry::resetGraphToolbar();
        break;
    case GraphMsg::DrawText:
        leavePickingState();
        showMessage("Click on insertion point, then enter text.");
        newText_ = "New Text";
        mode_ = PlaceText;
        DataSetRegistry::graphShell().pressTool("DrawText");
        break;
    case GraphMsg::CalcVOD:
        calculateVodRegression();
        DataSetRegistry::graphShell().pressTool("CalcVOD");
        break;
    case GraphMsg::ShowDelay:
        calculateDelay();
        DataSetRegistry::graphShell().pressTool("ShowDelay");
        break;
    case GraphMsg::RebuildYAxisTitle:
        setYaxis();
        break;
    case GraphMsg::RestoreNormal:
        view_.restoreNormal();
        break;
    case GraphMsg::TakeFocus:
        view_.takeFocus();
        break;
    case GraphMsg::Vod2Pt:
    case GraphMsg::VodLR:
    case GraphMsg::DeltaT:
    case GraphMsg::DeltaY:
    case GraphMsg::Average:
    case GraphMsg::Integral:
    case GraphMsg::IntegralToBaseline:
        // The seven points-box functions share one handler, which branches on the code.
        handleSelected2ptFunction(code);
        break;
    case GraphMsg::ZoomAtPoint:
        zoomAroundClickedPoint();
        break;
    default:
        break;
    }
}

double GraphWindowLogic::chartValue(long code) {
    switch (code) {
    case GraphValue::XMin:
        return state_.xmin;
    case GraphValue::XMax:
        return state_.xmax;
    case GraphValue::YMin:
        return state_.ymin;
    case GraphValue::YMax:
        return state_.ymax;
    default:
        // Unknown codes give 0.0 rather than an error.
        return 0.0;
    }
}

std::string GraphWindowLogic::chartString(long code) {
    switch (code) {
    case GraphString::MainTitle:
        return state_.mainTitle;
    case GraphString::SubTitle:
        return state_.subTitle;
    case GraphString::XAxisTitle:
        return state_.xAxisTitle;
    case GraphString::YAxisTitle:
        return state_.yAxisTitle;
    default:
        return {};
    }
}

void GraphWindowLogic::setChartString(long code, const std::string& text) {
    switch (code) {
    case GraphString::MainTitle:
        state_.mainTitle = text;
        break;
    case GraphString::SubTitle:
        state_.subTitle = text;
        break;
    case GraphString::XAxisTitle:
        state_.xAxisTitle = text;
        break;
    case GraphString::YAxisTitle:
        state_.yAxisTitle = text;
        break;
    default:
        // An unknown code returns before showChartState, so nothing is redisplayed.
        return;
    }
    view_.showChartState(state_);
}

void GraphWindowLogic::exitClose() {
    // Set before unload so queryClose lets a channel graph close.
    closingByProgram_ = true;
    if (!unloaded_) {
        view_.unload();
    }
}

// ---------------------------------------------------------------------------------------------
// Activation, modes and point selection

void GraphWindowLogic::setThisAsCurrentGraph() {
    if (graph_) {
        graph_->setAsCurGraph(caption_);
    }
}

void GraphWindowLogic::activated() {
    // enterActivation can refuse, and then nothing is reset. Once it agrees, activationDone below
    // runs even when the reset threw, so each accepted entry is closed.
    if (unloaded_ || !DataSetRegistry::enterActivation()) {
        return;
    }
    try {
        setThisAsCurrentGraph();
        // Activation clears every picking mode, drag zoom and open point dialog, so the window
        // starts in plain NormalMouse.
        mode_ = NormalMouse;
        pointSelection_ = false;
        picked_ = 0;
        lineEndCount_ = 0;
        newText_.clear();
        dragZoom_ = false;
        view_.setDragZoom(false);
        view_.setPointHotSpots(false, false);
        DataSetRegistry::resetGraphToolbar();
        DataSetRegistry::closePointsBoxIfOpen();
        DataSetRegistry::closeAxisDialog();
    } catch (const std::exception&) {
        // An activation that fails leaves the window as it is.
    }
    DataSetRegistry::activationDone();
}

void GraphWindowLogic::setPointSelection(bool on) {
    pointSelection_ = on;
    if (on) {
        // The second hot-spot flag is true only under 500 points: 499 points turn it on, 500 leave
        // it off.
        view_.setPointHotSpots(true, n_ < 500);
        DataSetRegistry::openPointsBoxForGraph();
        view_.takeFocus();
    } else {
        // Turning selection off also ends the mode, drag zoom, points box and toolbar state, so
        // callers need not do these themselves.
        mode_ = NormalMouse;
        view_.setPointHotSpots(false, false);
        dragZoom_ = false;
        view_.setDragZoom(false);
        DataSetRegistry::closePointsBoxIfOpen();
        DataSetRegistry::resetGraphToolbar();
    }
    view_.redraw();
    view_.setStatusBox(false, "");
}

void GraphWindowLogic::leavePickingState() {
    picked_ = 0;
    lineEndCount_ = 0;
    newText_.clear();
    // With point selection on, setPointSelection(false) already resets mode, drag zoom, points box
    // and toolbar, hence the early return.
    if (pointSelection_) {
        setPointSelection(false);
        return;
    }
    mode_ = NormalMouse;
    if (dragZoom_) {
        dragZoom_ = false;
        view_.setDragZoom(false);
    }
    DataSetRegistry::resetGraphToolbar();
}

// Point selection is not turned on here; lines and arrows take the clicked positions, not data
// points.
void GraphWindowLogic::enterTwoClickMode(int mode, const std::string& prompt) {
    showMessage(prompt);
    lineEndCount_ = 0;
    mode_ = mode;
    view_.takeFocus();
}

// ---------------------------------------------------------------------------------------------
// zoom

void GraphWindowLogic::setRange(const GraphView::Range& r) {
    state_.hasRange = true;
    state_.xmin = r.xmin;
    state_.xmax = r.xmax;
    state_.ymin = r.ymin;
    state_.ymax = r.ymax;
    view_.showChartState(state_);
}

void GraphWindowLogic::replot(const GraphView::Range& r, bool force) {
    redrawn_ = false;
    if (graph_ && graph_->dataset()) {
        graph_->resetPlotPtsChannel(r.xmin, r.xmax, force, true);
    }
    // resetPlotPtsChannel may already have redrawn through reSetData; only when it did not is the
    // view redrawn here.
    if (!redrawn_) {
        view_.redraw();
    }
}

void GraphWindowLogic::menuZoom() {
    leavePickingState();
    dragZoom_ = true;
    view_.setDragZoom(true);
    DataSetRegistry::setToolbarZoom();
}

void GraphWindowLogic::zoomCompleted(const GraphView::Range& dragged) {
    // The negated comparisons also reject NaN limits, which a plain <= test would let through.
    if (!(dragged.xmax > dragged.xmin) || !(dragged.ymax > dragged.ymin)) {
        return; // a click without a drag zooms nothing; zoom mode stays
    }
    view_.setStatusBox(true, " Processing Zoom");
    setThisAsCurrentGraph();
    dragZoom_ = false;
    view_.setDragZoom(false);
    zoomed_ = true;
    // The dragged rectangle is applied to the range on top of history_, and the result is pushed
    // only after it has been shown.
    const GraphView::Range r = GraphView::zoomedRange(history_.current(), dragged);
    setRange(r);
    replot(r, false);
    DataSetRegistry::resetGraphToolbar();
    history_.push(r);
    view_.setStatusBox(false, "");
}

void GraphWindowLogic::panCompleted(const GraphView::Range& shown) {
    // Pans are shown but not pushed onto history_.
    if (!(shown.xmax > shown.xmin) || !(shown.ymax > shown.ymin)) {
        return;
    }
    setRange(shown);
    replot(shown, false);
}

void GraphWindowLogic::unzoom() {
    GraphView::Range r;
    // With an empty history there is nothing to return to, and no status box is shown.
    if (history_.count() == 0) {
        return;
    }
    view_.setStatusBox(true, " Processing Zoom");
    history_.unzoom(r);
    setRange(r);
    // force is true here, unlike after a drag zoom, so the points are re-read for the wider range.
    replot(r, true);
    view_.setStatusBox(false, "");
}

void GraphWindowLogic::resetToFullRange() {
    view_.setStatusBox(true, " Processing Zoom");
    const GraphView::Range r = history_.resetToFullRange();
    setRange(r);
    replot(r, true);
    view_.setStatusBox(false, "");
}

void GraphWindowLogic::changeAxes() {
    const GraphView::Range r = currentRange();
    // The dialog takes xmin, ymin, xmax, ymax, not Range's order.
    DataSetRegistry::openAxisDialog(r.xmin, r.ymin, r.xmax, r.ymax);
}

void GraphWindowLogic::axisDoubleClicked() {
    changeAxes();
}

// ---------------------------------------------------------------------------------------------
// Clicks: the two-point functions, texts, lines and arrows

void GraphWindowLogic::mouseClicked(double x, double y, long pointIndex0) {
    // pointIndex0 counts from zero while the graph numbers points from one, hence the + 1
    // throughout. A negative index, meaning no point was hit, is ignored.
    switch (mode_) {
    case Delay:
    case DeltaY:
    case Vod2Points:
    case VodRegression:
        // The two-point modes collect points only while point selection is on.
        if (pointSelection_ && pointIndex0 >= 0) {
            collectPoint(pointIndex0 + 1);
        }
        break;
    case ShowDataValue:
        if (pointIndex0 >= 0 && graph_) {
            try {
                double t = 0, v = 0;
                graph_->get1Pt(pointIndex0 + 1, t, v);
                PointPicking::setClickedPoint(t, v);
            } catch (const NumberedError&) {
                // A click outside the series picks nothing.
            }
        }
        break;
    case RemoveBadPoint:
        if (pointIndex0 >= 0 && graph_) {
            try {
                double t = 0, v = 0;
                graph_->get1Pt(pointIndex0 + 1, t, v);
                userInteraction().setBottomMessage(formatNumber(t, "0.0000") + ", " +
                                                   formatNumber(v, "0.00000"));
                graph_->removePt(t, pointIndex0 + 1);
                // The point leaves the chart at once; no replot is needed.
                reSetData(graph_->X(), graph_->Y(), graph_->plotCount(), true);
            } catch (const NumberedError& e) {
                showMessage(e.description());
            }
        }
        break;
    // Moving is two clicks: the first picks the point, stored from one, and the second supplies
    // its new value.
    case MoveBadPoint:
        if (pointIndex0 >= 0) {
            movingIndex_ = pointIndex0 + 1;
            mode_ = MoveBadPointValue;
        }
        break;
    case MoveBadPointValue:
        // The point keeps its time; only the value of this click counts.
        try {
            double t = 0, v = 0;
            graph_->get1Pt(movingIndex_, t, v);
            graph_->movePt(t, y, movingIndex_);
            const GraphView::Range r = currentRange();
            // The current range is re-read with force so the moved point shows at its new value.
            graph_->resetPlotPtsChannel(r.xmin, r.xmax, true, true);
        } catch (const NumberedError& e) {
            showMessage(e.description());
        }
        // Back to picking a point even after an error, so another point can be moved.
        mode_ = MoveBadPoint;
        break;
    case PlaceText:
        if (pointIndex0 >= 0 && graph_) {
            try {
                // When a data point was hit, the text snaps to that point's time and value; on
                // failure x and y keep the clicked position.
                graph_->get1Pt(pointIndex0 + 1, x, y);
            } catch (const NumberedError&) {
                // Then the clicked position itself.
            }
        }
        placeText(x, y);
        break;
    case DrawArrow:
    case DrawLine:
        collectLineEnd(x, y);
        break;
    default:
        break;
    }
}

void GraphWindowLogic::collectPoint(long index) {
    ++picked_;
    // A click beyond the second ends point selection without a calculation.
    if (picked_ > 2) {
        setPointSelection(false);
        return;
    }
    pickedIndex_[picked_ - 1] = index;
    if (picked_ == 1) {
        try {
            double t = 0, v = 0;
            graph_->get1Pt(index, t, v);
            PointPicking::setClickedPoint(t, v);
        } catch (const NumberedError&) {
            // The calculation reports the point when it reads it.
        }
        return;
    }
    // Picking the same point twice discards the second click. Points 7 and 7 leave picked_ at 1,
    // still waiting for a different point.
    if (pickedIndex_[0] == pickedIndex_[1]) {
        picked_ = 1;
        return;
    }
    finishTwoPointFunction(pickedIndex_[0], pickedIndex_[1]);
}

void GraphWindowLogic::finishTwoPointFunction(long index1, long index2) {
    // The mode is copied before the calculation, which may show messages or dialogs.
    const int mode = mode_;
    try {
        double t1 = 0, y1 = 0, t2 = 0, y2 = 0;
        graph_->get2Pts(index1, index2, t1, y1, t2, y2);
        PointPicking::setClickedPoint(t1, y1);
        switch (mode) {
        case Vod2Points:
            addLine(t1, y1, t2, y2,
                    TwoPointTexts::twoPointVodText(t1, y1, t2, y2, graph_->vodUnits(),
                                                   graph_->dataset()->timeMultiplier()),
                    Black, twoPointTip(*graph_->dataset(), graphNr_, t1, t2));
            break;
        case VodRegression: {
            bool ok = false;
            double average = 0, slope = 0, intercept = 0;
            TwoPointCalc::getSlopeInterceptAverage(*graph_->dataset(), ok, t1, t2, graphNr_,
                                                   average, slope, intercept);
            if (ok) {
                // The slope is per ms; the line is drawn in the axis's own unit.
                const double m = graph_->dataset()->timeMultiplier();
                // Example: slope 0.5, intercept 10, multiplier 1000, t1 = 2 gives a start at 0.5 *
                // 2 * 1000 + 10 = 1010.
                addLine(t1, slope * t1 * m + intercept, t2, slope * t2 * m + intercept,
                        TwoPointTexts::regressionVodText(slope, graph_->vodUnits()), Black,
                        regressionTip(*graph_->dataset(), graphNr_, t1, t2));
            }
            break;
        }
        case Delay:
            // Delay draws a horizontal line at the first point's value; DeltaY draws a vertical
            // line at the first point's time.
            addLine(t1, y1, t2, y1, TwoPointTexts::deltaTText(t1, t2, graph_->curTimeUnits()),
                    Black);
            break;
        case DeltaY:
            addLine(t1, y1, t1, y2, TwoPointTexts::deltaYText(y1, y2, graph_->yUnits()), Black);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // A calculation that fails draws nothing; the mode is still left.
    }
    // Reached after success and after a caught failure alike, so the function never stays armed.
    mode_ = NormalMouse;
    setPointSelection(false);
}

std::size_t GraphWindowLogic::addAnnotation(int type, double x, double y, const std::string& text,
                                            long colour) {
    // The slot comes from the graph's next annotation number minus one, or the list's size when
    // there is no data set or the call fails.
    const long size = static_cast<long>(state_.annotations.size());
    long nr = size;
    if (graph_ && graph_->dataset()) {
        try {
            nr = graph_->nextAnnotationNr() - 1;
        } catch (const NumberedError&) {
            nr = size;
        }
    }
    // Negative numbers and numbers beyond size + 10000 are appended instead. With size 3, number
    // 20000 exceeds 10003 and becomes 3.
    if (nr < 0 || nr > size + MaxAnnotationGap) {
        nr = size;
    }
    // Growing to reach nr fills any gap with default annotations, and an existing entry at nr is
    // overwritten. With size 3 and nr 5, the list grows to 6 and entries 3 and 4 are defaults.
    if (nr >= size) {
        state_.annotations.resize(static_cast<std::size_t>(nr) + 1);
    }
    ChartAnnotation& a = state_.annotations[static_cast<std::size_t>(nr)];
    a.type = type;
    a.x = x;
    a.y = y;
    a.text = text;
    a.colour = colour;
    return static_cast<std::size_t>(nr);
}

void GraphWindowLogic::addLine(double x1, double y1, double x2, double y2, const std::string& label,
                               long labelColour, const std::string& tip) {
    // Start and end are added back to back because processEdit and deleteAnnotation pair a line
    // start with the entry right after it.
    addAnnotation(AnnotationType::LineStartMedium, x1, y1, "", Red);
    addAnnotation(AnnotationType::LineEnd, x2, y2, "", Red);
    if (!label.empty()) {
        // The label sits at the line's end point, and only the label carries the tip.
        const std::size_t at = addAnnotation(AnnotationType::Text, x2, y2, label, labelColour);
        state_.annotations[at].tip = tip;
    }
    view_.showChartState(state_);
    view_.redraw();
}

void GraphWindowLogic::placeText(double x, double y) {
    const std::size_t placed =
        addAnnotation(AnnotationType::Text, x, y, newText_.empty() ? "New Text" : newText_, Black);
    view_.showChartState(state_);
    view_.redraw();
    mode_ = NormalMouse;
    newText_.clear();
    // The reference is taken after addAnnotation has finished resizing, so it stays valid for the
    // dialog call.
    const ChartAnnotation& a = state_.annotations[placed];
    // A new text's dialog opens at the graph window, whatever the pointer.
    DataSetRegistry::openGraphEditDialog(EditKind::Text, static_cast<long>(placed), a.text,
                                         a.colour, 0, 0, 0);
    DataSetRegistry::resetGraphToolbar();
}

void GraphWindowLogic::collectLineEnd(double x, double y) {
    // The counter wraps, so a third click starts a new pair.
    if (lineEndCount_ >= 2) {
        lineEndCount_ = 0;
    }
    lineEnds_[lineEndCount_][0] = x;
    lineEnds_[lineEndCount_][1] = y;
    ++lineEndCount_;
    if (lineEndCount_ < 2) {
        return;
    }
    if (mode_ == DrawLine) {
        addAnnotation(AnnotationType::LineStartMedium, lineEnds_[0][0], lineEnds_[0][1], "", Red);
        addAnnotation(AnnotationType::LineEnd, lineEnds_[1][0], lineEnds_[1][1], "", Red);
    } else {
        // An arrow is a single-space text at its tail plus an arrow head at its tip, not a line
        // start and end.
        addAnnotation(AnnotationType::Text, lineEnds_[0][0], lineEnds_[0][1], " ", Black);
        addAnnotation(AnnotationType::ArrowHead, lineEnds_[1][0], lineEnds_[1][1], "", Red);
    }
    lineEndCount_ = 0;
    view_.showChartState(state_);
    mode_ = NormalMouse;
    // setPointSelection(false) also redraws, which shows the new annotations.
    setPointSelection(false);
}

void GraphWindowLogic::beginTwoClickFunction(Mode mode, const char* prompt) {
    leavePickingState();
    showMessage(prompt);
    setPointSelection(true);
    picked_ = 0;
    // The mode is set last because leavePickingState and setPointSelection reset it to NormalMouse
    // on the way.
    mode_ = mode;
}

void GraphWindowLogic::calculateVod2Points() {
    beginTwoClickFunction(Vod2Points, "Click on 2 points to calculate the VOD.");
}

void GraphWindowLogic::calculateVodRegression() {
    beginTwoClickFunction(VodRegression, "Click on 2 points to calculate the VOD.");
}

void GraphWindowLogic::calculateDelay() {
    beginTwoClickFunction(Delay, "Click on 2 points.  The time between them will be shown.");
}

void GraphWindowLogic::calculateDeltaY() {
    beginTwoClickFunction(
        DeltaY, "Click on 2 points.  The difference in value between them will be shown.");
}

void GraphWindowLogic::copyData(int copyType) {
    const GraphView::Range r = currentRange();
    // Only the data within the shown x range is copied.
    DataExport::copyDataToClipboardOnly(*graph_->dataset(), graphNr_, copyType, r.xmin, r.xmax);
}

void GraphWindowLogic::makeDataFile() {
    const GraphView::Range r = currentRange();
    try {
        DataExport::copyGraphNrDataToFile(*graph_->dataset(), graphNr_, r.xmin, r.xmax);
    } catch (const std::exception&) {
        showMessage("Error : could not make data file.");
    }
}

void GraphWindowLogic::exportToExcel() {
    const GraphView::Range r = currentRange();
    DataExport::copyDataToExcel(*graph_->dataset(), graphNr_, graph_->quantityUnitText(), r.xmin,
                                r.xmax, graph_->currentFileInfo());
}

void GraphWindowLogic::beginPointEditing(Mode mode, const char* channelGraphRefusal) {
    leavePickingState();
    // Picking is left before the refusal, so a channel graph also ends any earlier mode.
    if (!graph_->isEventGraph()) {
        showMessage(channelGraphRefusal);
        return;
    }
    setPointSelection(true);
    mode_ = mode;
    DataSetRegistry::setToolbarDataCursor();
}

void GraphWindowLogic::removeBadDataPoints() {
    beginPointEditing(RemoveBadPoint, "This function is unavailabe in an Orignal graph.[nl]"
                                      "Save as a Sub-graph and try again.");
}

void GraphWindowLogic::moveBadDataPoints() {
    beginPointEditing(MoveBadPoint, "This function is unavailable in an Original graph.[nl]"
                                    "Save as a Sub-graph and try again.");
}

void GraphWindowLogic::findVodRegions() {
    const GraphView::Range r = currentRange();
    DataSet& ds = *graph_->dataset();
    VodRegions::Result found;
    std::string unit;
    try {
        // A NumberedError is reported and nothing is drawn.
        found = GraphVodAnalysis::findRegions(ds, graphNr_, r.xmin, r.xmax);
        unit = GraphVodAnalysis::regionOptions(ds, graphNr_).distanceUnit;
    } catch (const NumberedError& e) {
        showMessage("Error - while finding VOD regions: " + e.description());
        return;
    }
    const std::string verdict = std::string("Shot verdict: ") +
                                VodRegions::verdictText(found.verdict.kind) + " (" +
                                found.verdict.reason + ")";
    // The verdict is reported even when no region was found.
    if (found.regions.empty()) {
        showMessage("No VOD regions found in the range shown.[nl]" + verdict);
        return;
    }
    // Times in the axis's unit, as the graph shows them; the label as the regression's (per ms).
    const double m = ds.timeMultiplier();
    for (std::size_t k = 0; k < found.regions.size(); ++k) {
        const VodRegions::Region& g = found.regions[k];
        const std::string tip = "Region " + std::to_string(k + 1) + ": " +
                                GraphVodAnalysis::regionStatisticsText(g, unit) + "\n" + verdict;
        // Region times come in ms and are divided by the multiplier into the axis's unit: startMs
        // 2000 with multiplier 1000 plots at 2.
        addLine(g.startMs / m, g.startDistance, g.endMs / m, g.endDistance,
                TwoPointTexts::regressionVodText(g.stats.slope, graph_->vodUnits()), Black, tip);
    }
    // One region reads "1 VOD region found."; three read "3 VOD regions found.".
    showMessage(std::to_string(found.regions.size()) + " VOD region" +
                (found.regions.size() > 1 ? "s" : "") + " found.[nl]" + verdict);
}

void GraphWindowLogic::removeNegativeDistanceChanges() {
    if (!graph_->isEventGraph()) {
        showMessage("This function can not be used with an Original graph.[nl]"
                    "Save as a Sub-Graph and try again.");
        return;
    }
    constexpr long MaxMoved = 65536;
    const GraphView::Range r = currentRange();
    DataSet& ds = *graph_->dataset();
    // The first call returns how many points would move; the confirmed second call passes that
    // count back.
    const long n = TwoPointCalc::removeSpikes(ds, graphNr_, r.xmin, r.xmax, 0, 1);
    if (n == 0) {
        showMessage("No negative distance changes found.");
        return;
    }
    // Larger counts are refused before asking: 70000 points ask the user to zoom in, while 65536
    // still reaches the question.
    if (n > MaxMoved) {
        showMessage("Maximum number of moved points is " + std::to_string(MaxMoved) +
                    ".  Please zoom in to a smaller graph area. ");
        return;
    }
    if (!userInteraction().askYesNo("Confirm",
                                    "Removing Negative Distance Changes will require moving " +
                                        std::to_string(n) + " points. Continue?")) {
        return;
    }
    try {
        TwoPointCalc::removeSpikes(ds, graphNr_, r.xmin, r.xmax, n, 2);
    } catch (const NumberedError& e) {
        // Nothing was moved: say why rather than show the points as moved.
        showMessage(e.description());
        return;
    }
    // The shown range is re-read with force so the moved points show.
    graph_->resetPlotPtsChannel(r.xmin, r.xmax, true, true);
}

void GraphWindowLogic::notAvailableYet() {
    showMessage(NotAvailable);
}

// ---------------------------------------------------------------------------------------------
// Sub-graphs: save As, rename, deleteThisGraph, closing

bool GraphWindowLogic::savePlotFile(const std::string& path) {
    // The copy has hasRange forced true, so the file always carries the current range and the live
    // state is untouched.
    ChartState s = state_;
    s.hasRange = true;
    return PlotFile::save(path, s);
}

void GraphWindowLogic::saveAs() {
    try {
        const std::string title =
            userInteraction().inputBox(" Enter the title of the new graph.", "New Graph Name",
                                       GraphView::defaultSubGraphTitle(state_.xmin));
        // An empty answer saves nothing and says so.
        if (title.empty()) {
            showMessage("Graph not saved.");
            return;
        }
        DataSet* ds = graph_ ? graph_->dataset() : nullptr;
        if (!ds) {
            showMessage("Error - graph not saved");
            return;
        }
        // The chart state goes to a temporary plot file, whose name is published through
        // setPlotFileToLoad only while saveGraphAs runs. It is cleared on success and on failure,
        // and the failure is rethrown so the outer handler reports it once.
        const std::string temp = ds->tempPlotName();
        if (!savePlotFile(temp)) {
            showMessage("Error - graph not saved");
            return;
        }
        DataSetRegistry::setPlotFileToLoad(temp);
        try {
            ds->saveGraphAs(graphNr_, title, 16);
        } catch (const std::exception&) {
            DataSetRegistry::setPlotFileToLoad("");
            throw;
        }
        DataSetRegistry::setPlotFileToLoad("");
    } catch (const std::exception&) {
        showMessage("Error - graph not saved");
    }
}

void GraphWindowLogic::saveCurrentStartEndTimes() {
    if (!graph_) {
        return;
    }
    try {
        graph_->saveStartEndTimes(state_.xmin, state_.xmax, state_.ymin, state_.ymax);
    } catch (const NumberedError& e) {
        showMessage(e.description());
    }
}

void GraphWindowLogic::rename() {
    try {
        const std::string name =
            userInteraction().inputBox("Type the new graph name", "New Graph Name", caption_);
        // An empty name keeps both the caption and the stored title.
        if (name.empty()) {
            return;
        }
        // The caption changes before the title is stored.
        setCurRootCaption(name);
        if (graph_ && graph_->dataset()) {
            graph_->dataset()->setCurGraphStr(graphNr_, GraphString::EventTitle, name);
        }
    } catch (const std::exception&) {
        // A rename that cannot be stored keeps the caption on screen only.
    }
}

void GraphWindowLogic::deleteThisGraph() {
    if (!isSubGraph()) {
        showMessage("Channel graphs cannot be deleted.");
        return;
    }
    view_.minimize();
    // The plot file is written just before the graph is deleted; the flag keeps queryClose from
    // writing it again during the unload. The unload follows even when the delete failed.
    noSaveOnUnload_ = true;
    try {
        savePlotFile(graph_->plotFile());
        graph_->deleteCurGraph();
    } catch (const NumberedError& e) {
        showMessage(e.description());
    }
    view_.unload();
}

bool GraphWindowLogic::queryClose() {
    // Once unloaded, every later query answers yes without saving.
    if (unloaded_) {
        return true;
    }
    // A sub-graph may always close, saving its chart state unless deleteThisGraph already did.
    if (isSubGraph()) {
        if (!noSaveOnUnload_) {
            view_.minimize();
            try {
                savePlotFile(graph_->plotFile());
            } catch (const std::exception&) {
                // The window closes even when its chart state cannot be kept.
            }
        }
        graph_->setClosedByUser();
        unloaded_ = true;
        return true;
    }
    // A channel graph closes only when the program closes it, or when there is no graph.
    if (closingByProgram_ || !graph_) {
        view_.minimize();
        unloaded_ = true;
        return true;
    }
    showMessage("Channel graphs cannot be closed.");
    return false;
}

// ---------------------------------------------------------------------------------------------
// Printing and pictures

void GraphWindowLogic::print() {
    try {
        if (!view_.print()) {
            showMessage("Error - Cannot print graph.");
        }
    } catch (const std::exception&) {
        showMessage("Error - Cannot print graph.");
    }
}

void GraphWindowLogic::setPrintPreviewMode(int preview) {
    printPreview_ = preview;
    view_.setPrintPreview(preview);
}

void GraphWindowLogic::copyGraph() {
    if (!view_.copyImage(GraphWindowView::ImageKind::Bitmap, 0, 0)) {
        showMessage("Error - could not copy to clipboard");
    }
}

void GraphWindowLogic::picture(PictureTarget target, GraphWindowView::ImageKind kind) {
    using Kind = GraphWindowView::ImageKind;
    if (target == PictureTarget::Clipboard) {
        // Bitmap and Jpeg copies use 768 by 1024; a Vector copy replaces both the size and the
        // success message. A throw counts as a failed copy.
        int w = 768, h = 1024;
        const char* done =
            kind == Kind::Jpeg ? "Jpeg copied to clipboard" : "Bitmap copied to clipboard";
        if (kind == Kind::Vector) {
            w = 5000;
            h = 3600;
            done = "MetaFile copied to clipboard";
        }
        bool ok = false;
        try {
            ok = view_.copyImage(kind, w, h);
        } catch (const std::exception&) {
            ok = false;
        }
        showMessage(ok ? done : "Error - could not copy to clipboard");
        return;
    }
    std::string name;
    try {
        int w = 1024, h = 768;
        switch (kind) {
        case Kind::Vector:
            name = graph_->getMetaFileName();
            w = 3600;
            h = 5000;
            break;
        case Kind::Bitmap:
            name = graph_->getBmpFileName();
            break;
        case Kind::Jpeg:
            name = graph_->getJpgFileName();
            // A user setting may replace the size. With width 800 and height 0, the height becomes
            // 600; with width 0, both return to 1024 by 768.
            UserFolders::jpegExportSize(w, h);
            if (w <= 0) {
                w = 1024; // a setting of no width is no setting
                h = 768;
            } else if (h <= 0) {
                h = w * 3 / 4; // the chart's own proportions on screen are 4:3
            }
            break;
        }
        if (!view_.saveImage(kind, name, w, h)) {
            showMessage("Error : could not make file " + name);
            return;
        }
        // Only a Vector file's name also goes to the clipboard.
        if (kind == Kind::Vector) {
            userInteraction().setClipboardText(name);
            showMessage("Created file: [nl]" + name +
                        "[nl]This name has been copied to the clipboard so it can be entered in a "
                        "File-Open dialog box.");
        } else {
            showMessage("Created file: [nl]" + name);
        }
    } catch (const std::exception&) {
        // When the throw came while getting the name, name is still empty in this message.
        showMessage("Error : could not make file " + name);
    }
}

void GraphWindowLogic::makeDataFileFromAllChannels() {
    if (view_.minimized()) {
        // A minimized window is restored before the export runs.
        view_.restoreNormal();
    }
    bool exported = false;
    if (graph_) {
        graph_->exportAllChannelAscii(exported);
    }
}

// ---------------------------------------------------------------------------------------------
// The points box's functions on Point 1 and Point 2

void GraphWindowLogic::handleSelected2ptFunction(long code) {
    double t1 = 0, y1 = 0, t2 = 0, y2 = 0;
    // Without a graph or both points from PointPicking, the mode is ended and no result is stored.
    if (!graph_ || !PointPicking::getTwoPoints(t1, y1, t2, y2)) {
        mode_ = NormalMouse;
        return;
    }
    std::string result, detail;
    try {
        // Slopes are per ms; the points and lines are in the axis's own unit.
        const double m = graph_->dataset()->timeMultiplier();
        switch (code) {
        case GraphMsg::Vod2Pt:
            result = TwoPointTexts::twoPointVodText(t1, y1, t2, y2, graph_->vodUnits(), m);
            detail = twoPointTip(*graph_->dataset(), graphNr_, t1, t2);
            addLine(t1, y1, t2, y2, result, Black, detail);
            break;
        case GraphMsg::VodLR: {
            bool ok = false;
            double average = 0, slope = 0, intercept = 0;
            TwoPointCalc::getSlopeInterceptAverage(*graph_->dataset(), ok, t1, t2, graphNr_,
                                                   average, slope, intercept);
            if (ok) {
                result = TwoPointTexts::regressionVodText(slope, graph_->vodUnits());
                detail = regressionTip(*graph_->dataset(), graphNr_, t1, t2);
                addLine(t1, slope * t1 * m + intercept, t2, slope * t2 * m + intercept, result,
                        Black, detail);
            }
            break;
        }
        case GraphMsg::DeltaT:
            result = TwoPointTexts::deltaTText(t1, t2, graph_->curTimeUnits());
            addLine(t1, y1, t2, y1, result, Black);
            break;
        case GraphMsg::DeltaY:
            result = TwoPointTexts::deltaYText(y1, y2, graph_->yUnits());
            addLine(t1, y1, t1, y2, result, Black);
            break;
        case GraphMsg::Average: {
            bool ok = false;
            double average = 0, x1used = 0, x2used = 0, y1used = 0, y2used = 0;
            TwoPointCalc::getAverage(*graph_->dataset(), graphNr_, t1, t2, average, ok, x1used,
                                     x2used, y1used, y2used, false);
            if (ok) {
                result = TwoPointTexts::averageText(x1used, y1used, x2used, y2used, average);
                // The average is drawn as a horizontal line from t2 to t1 at the average value,
                // labelled in red.
                addLine(t2, average, t1, average, result, Red);
            } else {
                result = TwoPointTexts::AverageFailed;
                showMessage(result);
            }
            break;
        }
        case GraphMsg::Integral:
        case GraphMsg::IntegralToBaseline: {
            // On a channel graph the refusal text is shown and also stored as the result.
            if (!isSubGraph()) {
                result = TwoPointTexts::SubGraphsOnly;
                showMessage(result);
                break;
            }
            const bool toBaseline = code == GraphMsg::IntegralToBaseline;
            bool ok = false;
            double integral = 0, endTime = 0;
            TwoPointCalc::calculateIntegral2pts(*graph_->dataset(), graphNr_, t1, t2, toBaseline,
                                                integral, ok, endTime);
            if (ok) {
                result = TwoPointTexts::integralText(integral, graph_->yUnits() + " * ms",
                                                     toBaseline, endTime);
                // Along the baseline under the area, labelled at its end.
                addLine(std::min(t1, t2), 0, endTime, 0, result, Black);
            }
            break;
        }
        default:
            // Unknown codes return before storing a result and leave the mode as it was.
            return;
        }
    } catch (const std::exception&) {
        // A calculation that fails draws nothing and stores no result text.
        result.clear();
        detail.clear();
    }
    // The result is stored even when empty, as after a failed calculation or a regression that was
    // not ok.
    PointPicking::setCurResult(result, detail);
    mode_ = NormalMouse;
}

void GraphWindowLogic::zoomAroundClickedPoint() {
    double t = 0, v = 0;
    if (!PointPicking::getClickedPoint(t, v)) {
        return;
    }
    // Example: t = 10 and v = 20 give x from 9.84 to 10.16 and y from -5 to 33.
    GraphView::Range r{t - 0.16, t + 0.16, -5, 1.4 * v + 5};
    if (!(r.ymax > r.ymin)) {
        // Far below zero the rule's range would be upside down; mirror it so the point shows.
        r.ymin = 1.4 * v - 5;
        r.ymax = 5;
    }
    if (graph_ && graph_->dataset()) {
        redrawn_ = false;
        graph_->resetPlotPtsChannel(r.xmin, r.xmax, true, true);
    }
    resetAxisLimits(r.xmin, r.ymin, r.xmax, r.ymax);
    view_.redraw();
    // The range is pushed so that unzoom can return from it.
    history_.push(r);
}

// ---------------------------------------------------------------------------------------------
// Annotation and title edits

bool GraphWindowLogic::isAnnotation(long n) const {
    // Valid indexes run from 0 to size - 1; any negative index is rejected.
    return n >= 0 && n < static_cast<long>(state_.annotations.size());
}

void GraphWindowLogic::redrawAnnotations() {
    view_.showChartState(state_);
    view_.redraw();
}

void GraphWindowLogic::annotationDoubleClicked(long index, long xpos, long ypos) {
    if (!isAnnotation(index)) {
        return;
    }
    const ChartAnnotation& a = state_.annotations[static_cast<std::size_t>(index)];
    if (a.axis == 0) {
        return; // deleted: draws nothing, edits nothing
    }
    int code = 0;
    switch (a.type) {
    case AnnotationType::Text:
        DataSetRegistry::openGraphEditDialog(EditKind::Text, index, a.text, a.colour, 0, xpos,
                                             ypos);
        break;
    case AnnotationType::ArrowHead:
        DataSetRegistry::openGraphEditDialog(EditKind::ArrowHead, index, "", a.colour, 0, xpos,
                                             ypos);
        break;
    case AnnotationType::LineStartThin:
    case AnnotationType::LineStartMedium:
    case AnnotationType::LineStartThick:
        DataSetRegistry::thicknessCodeFromLineType(a.type, code);
        DataSetRegistry::openGraphEditDialog(EditKind::LineStart, index, "", a.colour, code, xpos,
                                             ypos);
        break;
    case AnnotationType::LineEnd:
        // A line end takes its thickness from the entry before it; the first entry has none, so
        // code stays 0.
        if (index > 0) {
            DataSetRegistry::thicknessCodeFromLineType(
                state_.annotations[static_cast<std::size_t>(index - 1)].type, code);
        }
        DataSetRegistry::openGraphEditDialog(EditKind::LineEnd, index, "", a.colour, code, xpos,
                                             ypos);
        break;
    default:
        break;
    }
}

void GraphWindowLogic::titleDoubleClicked(bool mainTitle, long xpos, long ypos) {
    if (mainTitle) {
        DataSetRegistry::openTitleEditDialog(EditKind::MainTitle, state_.mainTitle, state_.mainBold,
                                             state_.mainItalic, state_.mainUnderline, xpos, ypos);
    } else {
        DataSetRegistry::openTitleEditDialog(EditKind::SubTitle, state_.subTitle, state_.subBold,
                                             state_.subItalic, state_.subUnderline, xpos, ypos);
    }
}

void GraphWindowLogic::axisTitleClicked(bool xAxis, long xpos, long ypos) {
    if (xAxis) {
        DataSetRegistry::openGraphEditDialog(EditKind::XAxisTitle, 0, state_.xAxisTitle,
                                             state_.xAxisTitleColour, 0, xpos, ypos);
    } else {
        DataSetRegistry::openGraphEditDialog(EditKind::YAxisTitle, 0, state_.yAxisTitle,
                                             state_.yAxisTitleColour, 0, xpos, ypos);
    }
}

// Each annotation edit checks its index first. Thickness changes only when the code maps to a line
// type, and line colours carry over to the other half of the line.
void GraphWindowLogic::processEdit(const GraphEdit& e) {
    const long n = e.annotNr;
    auto at = [this](long i) -> ChartAnnotation& {
        return state_.annotations[static_cast<std::size_t>(i)];
    };
    auto isLineStart = [](int type) {
        return type == AnnotationType::LineStartThin || type == AnnotationType::LineStartMedium ||
               type == AnnotationType::LineStartThick;
    };
    int type = 0;
    switch (e.kind) {
    case EditKind::Text:
        if (isAnnotation(n)) {
            at(n).text = e.text;
            at(n).colour = e.colour;
            redrawAnnotations();
        }
        break;
    case EditKind::XAxisTitle:
        state_.xAxisTitle = e.text;
        state_.xAxisTitleColour = e.colour;
        redrawAnnotations();
        break;
    case EditKind::YAxisTitle:
        state_.yAxisTitle = e.text;
        state_.yAxisTitleColour = e.colour;
        redrawAnnotations();
        break;
    case EditKind::LineStart:
        if (isAnnotation(n)) {
            if (DataSetRegistry::lineTypeFromThicknessCode(e.code, type)) {
                at(n).type = type;
            }
            at(n).colour = e.colour;
            // Only a line end is the other half of a line.
            if (isAnnotation(n + 1) && at(n + 1).type == AnnotationType::LineEnd) {
                at(n + 1).colour = e.colour;
            }
            redrawAnnotations();
        }
        break;
    case EditKind::LineEnd:
        if (isAnnotation(n)) {
            at(n).colour = e.colour;
            // Only a line start before it is the other half; anything else is left alone.
            if (isAnnotation(n - 1) && isLineStart(at(n - 1).type)) {
                if (DataSetRegistry::lineTypeFromThicknessCode(e.code, type)) {
                    at(n - 1).type = type;
                }
                at(n - 1).colour = e.colour;
            }
            redrawAnnotations();
        }
        break;
    case EditKind::ArrowHead:
        if (isAnnotation(n)) {
            at(n).colour = e.colour;
            redrawAnnotations();
        }
        break;
    case EditKind::Delete:
        deleteAnnotation(n);
        break;
    default:
        break;
    }
}

void GraphWindowLogic::processEditTitle(const TitleEdit& e) {
    if (e.kind == EditKind::MainTitle) {
        state_.mainTitle = e.text;
        state_.mainBold = e.bold;
        state_.mainItalic = e.italic;
        state_.mainUnderline = e.underline;
    } else if (e.kind == EditKind::SubTitle) {
        state_.subTitle = e.text;
        state_.subBold = e.bold;
        state_.subItalic = e.italic;
        state_.subUnderline = e.underline;
    } else {
        // Other kinds return without a redraw.
        return;
    }
    redrawAnnotations();
}

void GraphWindowLogic::deleteAnnotation(long n) {
    if (!isAnnotation(n)) {
        return;
    }
    // Entries are blanked rather than removed, so the indexes that dialogs and the graph hold for
    // later annotations stay the same; axis 0 marks them deleted.
    auto erase = [this](long i) {
        ChartAnnotation& a = state_.annotations[static_cast<std::size_t>(i)];
        a.type = AnnotationType::Text;
        a.axis = 0;
        a.text.clear();
    };
    auto typeOf = [this](long i) { return state_.annotations[static_cast<std::size_t>(i)].type; };
    const int type = typeOf(n);
    switch (type) {
    case AnnotationType::Text:
    case AnnotationType::ArrowHead:
        erase(n);
        break;
    case AnnotationType::LineStartThin:
    case AnnotationType::LineStartMedium:
    case AnnotationType::LineStartThick:
        erase(n);
        // Its end goes with it; anything else after it is another annotation.
        if (isAnnotation(n + 1) && typeOf(n + 1) == AnnotationType::LineEnd) {
            erase(n + 1);
        }
        break;
    case AnnotationType::LineEnd:
        erase(n);
        if (isAnnotation(n - 1)) {
            const int before = typeOf(n - 1);
            if (before == AnnotationType::LineStartThin ||
                before == AnnotationType::LineStartMedium ||
                before == AnnotationType::LineStartThick) {
                erase(n - 1);
            }
        }
        break;
    default:
        break;
    }
    // A drag on the deleted entry ends so that moves do not reposition it.
    if (dragIndex_ == n) {
        dragIndex_ = -1;
    }
    redrawAnnotations();
}

bool GraphWindowLogic::annotationPressed(long index) {
    // Only a live text annotation can be dragged, and only in NormalMouse without drag zoom.
    if (mode_ != NormalMouse || dragZoom_ || !isAnnotation(index)) {
        return false;
    }
    const ChartAnnotation& a = state_.annotations[static_cast<std::size_t>(index)];
    if (a.type != AnnotationType::Text || a.axis == 0) {
        return false;
    }
    dragIndex_ = index;
    return true;
}

void GraphWindowLogic::mouseMoved(double x, double y) {
    if (dragIndex_ < 0 || moveBusy_ || !isAnnotation(dragIndex_)) {
        return;
    }
    // The busy flag drops moves that arrive while the previous one is still redrawing.
    moveBusy_ = true;
    ChartAnnotation& a = state_.annotations[static_cast<std::size_t>(dragIndex_)];
    a.x = x;
    a.y = y;
    redrawAnnotations();
    moveBusy_ = false;
}

void GraphWindowLogic::mouseReleased() {
    dragIndex_ = -1;
}

void GraphWindowLogic::escapePressed() {
    dragIndex_ = -1;
    // Escape always ends a drag, and leaves picking only when some mode, selection or drag zoom is
    // active.
    if (mode_ != NormalMouse || pointSelection_ || dragZoom_) {
        leavePickingState();
    }
}
