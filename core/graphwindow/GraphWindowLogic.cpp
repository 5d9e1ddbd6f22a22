#include "core/graphwindow/GraphWindowLogic.h"

#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/DataSetRegistry.h"
#include "core/registry/GraphShell.h"
#include "core/registry/PointPicking.h"

namespace {

// The two-point function a two-click mode draws (a GraphMsg code), 0 for none.
long twoPointCode(int mode) {
    switch (mode) {
    case GraphWindowLogic::Vod2Points:
        return GraphMsg::Vod2Pt;
    case GraphWindowLogic::VodRegression:
        return GraphMsg::VodLR;
    case GraphWindowLogic::Delay:
        return GraphMsg::DeltaT;
    case GraphWindowLogic::DeltaY:
        return GraphMsg::DeltaY;
    default:
        return 0;
    }
}

} // namespace

const char* const GraphWindowLogic::NotAvailable = "This function is not available yet.";

GraphWindowLogic::GraphWindowLogic(GraphWindowView& view)
    : state_(view), zoom_(state_), annotations_(state_), analysis_(state_, annotations_),
      points_(state_, *this), files_(state_, *this) {}

int GraphWindowLogic::activationDepth() {
    return DataSetRegistry::activationDepth();
}

// ---------------------------------------------------------------------------------------------
// What the graph object calls

void GraphWindowLogic::initGraph(Graph* graph, long dataSetNr, long graphNr) {
    state_.graph = graph;
    state_.dataSetNr = dataSetNr;
    state_.graphNr = graphNr;
    initialised_ = true;
}

void GraphWindowLogic::setCaption(const std::string& caption) {
    state_.caption = caption;
    state_.view.setWindowCaption(state_.caption);
}

void GraphWindowLogic::setCurRootCaption(const std::string& caption) {
    rootCaption_ = caption;
    state_.caption = (state_.hasDataSet() ? state_.graph->prefix() : std::string()) + caption;
    state_.view.setWindowCaption(state_.caption);
}

void GraphWindowLogic::setCurrentFileInfo(const std::string& info) {
    fileInfo_ = info;
    state_.view.setFileInfo(info);
}

void GraphWindowLogic::setData(const std::vector<double>& x, const std::vector<double>& y, long n,
                               double xmin, double xmax, double ymin, double ymax) {
    GraphWindowView& view = state_.view;
    Graph* graph = state_.graph;
    n_ = n;
    view.setSeries(x, y, n);
    const bool sub = isSubGraph();
    zoom_.showFirst({xmin, xmax, ymin, ymax}, sub);
    if (sub) {
        view.showSubGraphMenus(true);
    } else {
        view.showSubGraphMenus(false);
        ChartState& chart = state_.chart;
        chart.mainTitle = "QuenloII VOD Data";
        chart.subTitle.clear();
        if (state_.hasDataSet()) {
            chart.xAxisTitle = "Time (" + graph->curTimeUnits() + ")";
            chart.yAxisTitle = graph->quantityUnitText();
        }
        setCaption("Original VOD");
    }
    view.showVodMenus(graph == nullptr || graph->isVodGraph());
    view.showChartState(state_.chart);
    view.redraw();
    view.showWindow();
}

void GraphWindowLogic::reSetData(const std::vector<double>& x, const std::vector<double>& y, long n,
                                 bool refresh) {
    n_ = n;
    state_.view.setSeries(x, y, n);
    if (refresh) {
        state_.view.redraw();
        zoom_.seriesRedrawn();
    }
}

void GraphWindowLogic::setYaxis() {
    if (state_.graph) {
        state_.chart.yAxisTitle = " " + state_.graph->quantityUnitText();
    }
    state_.view.showChartState(state_.chart);
    state_.view.redraw();
}

void GraphWindowLogic::processMsg(long code) {
    if (files_.unloaded()) {
        return;
    }
    switch (code) {
    case GraphMsg::NormalMouse:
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
        Messages::showMessage("Click on insertion point, then enter text.");
        annotations_.startText();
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
        state_.view.restoreNormal();
        break;
    case GraphMsg::TakeFocus:
        state_.view.takeFocus();
        break;
    case GraphMsg::Vod2Pt:
    case GraphMsg::VodLR:
    case GraphMsg::DeltaT:
    case GraphMsg::DeltaY:
    case GraphMsg::Average:
    case GraphMsg::Integral:
    case GraphMsg::IntegralToBaseline:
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
    const ChartState& chart = state_.chart;
    switch (code) {
    case GraphValue::XMin:
        return chart.xmin;
    case GraphValue::XMax:
        return chart.xmax;
    case GraphValue::YMin:
        return chart.ymin;
    case GraphValue::YMax:
        return chart.ymax;
    default:
        return 0.0;
    }
}

// ---------------------------------------------------------------------------------------------
// Activation, modes and point selection

void GraphWindowLogic::activated() {
    if (files_.unloaded() || !DataSetRegistry::enterActivation()) {
        return;
    }
    try {
        state_.makeCurrent();
        mode_ = NormalMouse;
        pointSelection_ = false;
        picked_ = 0;
        annotations_.clearPending();
        zoom_.setDragZoom(false);
        state_.view.setPointHotSpots(false, false);
        DataSetRegistry::resetGraphToolbar();
        DataSetRegistry::closePointsBoxIfOpen();
        DataSetRegistry::closeAxisDialog();
    } catch (const std::exception&) {
        // An activation that fails leaves the window as it is.
    }
    DataSetRegistry::activationDone();
}

void GraphWindowLogic::setPointSelection(bool on) {
    GraphWindowView& view = state_.view;
    pointSelection_ = on;
    if (on) {
        view.setPointHotSpots(true, n_ < 500);
        DataSetRegistry::openPointsBoxForGraph();
        view.takeFocus();
    } else {
        mode_ = NormalMouse;
        view.setPointHotSpots(false, false);
        zoom_.setDragZoom(false);
        DataSetRegistry::closePointsBoxIfOpen();
        DataSetRegistry::resetGraphToolbar();
    }
    view.redraw();
    view.setStatusBox(false, "");
}

void GraphWindowLogic::leavePickingState() {
    picked_ = 0;
    annotations_.clearPending();
    if (pointSelection_) {
        setPointSelection(false);
        return;
    }
    mode_ = NormalMouse;
    if (zoom_.dragZoom()) {
        zoom_.setDragZoom(false);
    }
    DataSetRegistry::resetGraphToolbar();
}

void GraphWindowLogic::enterTwoClickMode(int mode, const std::string& prompt) {
    Messages::showMessage(prompt);
    annotations_.clearPending();
    mode_ = mode;
    state_.view.takeFocus();
}

void GraphWindowLogic::beginTwoClickFunction(Mode mode, const char* prompt) {
    leavePickingState();
    Messages::showMessage(prompt);
    setPointSelection(true);
    picked_ = 0;
    mode_ = mode;
}

void GraphWindowLogic::beginPointEditing(Mode mode, const char* channelGraphRefusal) {
    leavePickingState();
    if (!state_.graph->isEventGraph()) {
        Messages::showMessage(channelGraphRefusal);
        return;
    }
    setPointSelection(true);
    mode_ = mode;
    DataSetRegistry::setToolbarDataCursor();
}

void GraphWindowLogic::escapePressed() {
    annotations_.released();
    if (mode_ != NormalMouse || pointSelection_ || zoom_.dragZoom()) {
        leavePickingState();
    }
}

// ---------------------------------------------------------------------------------------------
// Clicks

void GraphWindowLogic::mouseClicked(double x, double y, long pointIndex0) {
    switch (mode_) {
    case Delay:
    case DeltaY:
    case Vod2Points:
    case VodRegression:
        if (pointSelection_ && pointIndex0 >= 0) {
            collectPoint(pointIndex0 + 1);
        }
        break;
    case ShowDataValue:
        showClickedValue(pointIndex0);
        break;
    case RemoveBadPoint:
        points_.removeClicked(pointIndex0);
        break;
    case MoveBadPoint:
        if (points_.chooseToMove(pointIndex0)) {
            mode_ = MoveBadPointValue;
        }
        break;
    case MoveBadPointValue:
        // The point keeps its time; only the value of this click counts.
        points_.moveChosenTo(y);
        mode_ = MoveBadPoint;
        break;
    case PlaceText:
        if (pointIndex0 >= 0 && state_.graph) {
            try {
                state_.graph->get1Pt(pointIndex0 + 1, x, y);
            } catch (const NumberedError&) {
                // Then the clicked position itself.
            }
        }
        mode_ = NormalMouse;
        annotations_.placeText(x, y);
        break;
    case DrawArrow:
    case DrawLine:
        if (annotations_.collectLineEnd(x, y, mode_ == DrawArrow)) {
            mode_ = NormalMouse;
            setPointSelection(false);
        }
        break;
    default:
        break;
    }
}

void GraphWindowLogic::showClickedValue(long pointIndex0) {
    if (pointIndex0 < 0 || !state_.graph) {
        return;
    }
    try {
        double t = 0, v = 0;
        state_.graph->get1Pt(pointIndex0 + 1, t, v);
        PointPicking::setClickedPoint(t, v);
    } catch (const NumberedError&) {
        // A click outside the series picks nothing.
    }
}

void GraphWindowLogic::collectPoint(long index) {
    ++picked_;
    if (picked_ > 2) {
        setPointSelection(false);
        return;
    }
    pickedIndex_[picked_ - 1] = index;
    if (picked_ == 1) {
        try {
            double t = 0, v = 0;
            state_.graph->get1Pt(index, t, v);
            PointPicking::setClickedPoint(t, v);
        } catch (const NumberedError&) {
            // The calculation reports the point when it reads it.
        }
        return;
    }
    if (pickedIndex_[0] == pickedIndex_[1]) {
        picked_ = 1;
        return;
    }
    finishTwoPointFunction(pickedIndex_[0], pickedIndex_[1]);
}

void GraphWindowLogic::finishTwoPointFunction(long index1, long index2) {
    analysis_.runOnPlottedPoints(twoPointCode(mode_), index1, index2);
    mode_ = NormalMouse;
    setPointSelection(false);
}

bool GraphWindowLogic::annotationPressed(long index) {
    if (mode_ != NormalMouse || zoom_.dragZoom()) {
        return false;
    }
    return annotations_.pressed(index);
}

// ---------------------------------------------------------------------------------------------
// Menu commands and chart events handed to the parts

void GraphWindowLogic::handleSelected2ptFunction(long code) {
    if (analysis_.runOnPickedPoints(code)) {
        mode_ = NormalMouse;
    }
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

void GraphWindowLogic::removeBadDataPoints() {
    beginPointEditing(RemoveBadPoint, "This function is unavailabe in an Orignal graph.[nl]"
                                      "Save as a Sub-graph and try again.");
}

void GraphWindowLogic::moveBadDataPoints() {
    beginPointEditing(MoveBadPoint, "This function is unavailable in an Original graph.[nl]"
                                    "Save as a Sub-graph and try again.");
}

void GraphWindowLogic::menuZoom() {
    leavePickingState();
    zoom_.enterZoomMode();
}

void GraphWindowLogic::notAvailableYet() {
    Messages::showMessage(NotAvailable);
}
