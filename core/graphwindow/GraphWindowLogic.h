#pragma once

#include "core/graph/GraphView.h"
#include "core/graph/GraphWindowInterface.h"
#include "core/graphwindow/ChartAnnotations.h"
#include "core/graphwindow/ChartZoom.h"
#include "core/graphwindow/GraphAnalysisCommands.h"
#include "core/graphwindow/GraphFileCommands.h"
#include "core/graphwindow/GraphWindowState.h"
#include "core/graphwindow/GraphWindowView.h"
#include "core/graphwindow/PointEditing.h"
#include "core/graphwindow/ZoomHistory.h"
#include "core/registry/ChartState.h"

#include <string>
#include <vector>

// The graph window's behaviour without a screen. It answers the graph object, keeps the modes
// and the point selection, and hands each job to its part: the range shown (ChartZoom), the
// annotations and titles (ChartAnnotations), the calculations and exports
// (GraphAnalysisCommands), bad points (PointEditing) and the graph's files, printing and
// pictures (GraphFileCommands). The Qt graph window is a thin shell that forwards its events
// here and draws what this class hands its view. Times in the data set's time unit, values in
// distance units.
class GraphWindowLogic : public GraphWindowInterface {
public:
    enum Mode {
        NormalMouse = 0,
        ShowDataValue = 1,
        Delay = 2,
        DeltaY = 3,
        RemoveBadPoint = 4,
        MoveBadPoint = 5,
        PlaceText = 6,
        DrawArrow = 7,
        DrawLine = 9,
        Vod2Points = 10,
        VodRegression = 11,
        MoveBadPointValue = 25,
    };
    using PictureTarget = GraphFileCommands::PictureTarget;

    static const char* const NotAvailable;

    explicit GraphWindowLogic(GraphWindowView& view);
    // The parts keep references to the window's state.
    GraphWindowLogic(const GraphWindowLogic&) = delete;
    GraphWindowLogic& operator=(const GraphWindowLogic&) = delete;

    // GraphWindowInterface: what the graph object calls.
    void setParentObject(Graph* graph) override { state_.graph = graph; }
    void initGraph(Graph* graph, long dataSetNr, long graphNr) override;
    void load() override { files_.loadChartState(); }
    void setCaption(const std::string& caption) override;
    void setCurRootCaption(const std::string& caption) override;
    void setCurrentFileInfo(const std::string& info) override;
    void setData(const std::vector<double>& x, const std::vector<double>& y, long n, double xmin,
                 double xmax, double ymin, double ymax) override;
    void reSetData(const std::vector<double>& x, const std::vector<double>& y, long n,
                   bool refresh) override;
    void resetAxisLimits(double xmin, double ymin, double xmax, double ymax) override {
        zoom_.setRange({xmin, xmax, ymin, ymax});
    }
    void setYaxis() override;
    void processMsg(long code) override;
    double chartValue(long code) override;
    std::string chartString(long code) override { return annotations_.title(code); }
    void setChartString(long code, const std::string& text) override {
        annotations_.setTitle(code, text);
    }
    void processEdit(const GraphEdit& edit) override { annotations_.processEdit(edit); }
    void processEditTitle(const TitleEdit& edit) override { annotations_.processEditTitle(edit); }
    void exitClose() override { files_.exitClose(); }

    // The points box's two-point functions (61 to 68) on Point 1 and Point 2 of the
    // picked-point store; the result becomes the store's result for this graph.
    void handleSelected2ptFunction(long code);
    // 0.16 ms either side of the clicked point, Y from -5 to 1.4 x value + 5, as the next zoom
    // level.
    void zoomAroundClickedPoint() { zoom_.zoomAroundClickedPoint(); }

    // Events of the window and its chart.
    // The window became the active child window. Nested activations stop at a depth of 3.
    void activated();
    // A rectangle dragged in zoom mode (data units).
    void zoomCompleted(const GraphView::Range& dragged) { zoom_.zoomCompleted(dragged); }
    // The chart was dragged to another range in normal mode.
    void panCompleted(const GraphView::Range& shown) { zoom_.panCompleted(shown); }
    // A click in the chart at (x, y) in data units; pointIndex0 is the 0-based index of the
    // data point hit while point hot spots are on, else -1.
    void mouseClicked(double x, double y, long pointIndex0);
    void axisDoubleClicked() { zoom_.changeAxes(); }
    // Edits opened from the chart: an annotation double-clicked (its index in the list), a
    // title double-clicked, an axis title clicked. xpos, ypos: the pointer in the window.
    void annotationDoubleClicked(long index, long xpos, long ypos) {
        annotations_.annotationDoubleClicked(index, xpos, ypos);
    }
    void titleDoubleClicked(bool mainTitle, long xpos, long ypos) {
        annotations_.titleDoubleClicked(mainTitle, xpos, ypos);
    }
    void axisTitleClicked(bool xAxis, long xpos, long ypos) {
        annotations_.axisTitleClicked(xAxis, xpos, ypos);
    }
    // A press on a text annotation starts dragging it; answers whether it did. The text
    // follows the pointer (data units) until the button is released.
    bool annotationPressed(long index);
    void mouseMoved(double x, double y) { annotations_.moved(x, y); }
    void mouseReleased() { annotations_.released(); }
    bool dragging() const { return annotations_.dragging(); }
    // Escape: leaves a two-click mode (and zoom or point picking) for the normal mouse.
    void escapePressed();
    // The close box (and every other close): answers whether the window may close.
    bool queryClose() { return files_.queryClose(); }

    // Menu commands.
    void menuZoom();
    void unzoom() { zoom_.unzoom(); }
    void resetToFullRange() { zoom_.resetToFullRange(); }
    void changeAxes() { zoom_.changeAxes(); }
    void saveAs() { files_.saveAs(); }
    void saveCurrentStartEndTimes() { files_.saveCurrentStartEndTimes(); }
    void rename() { files_.rename(); }
    void deleteThisGraph() { files_.deleteThisGraph(); }
    void print() { files_.print(); }
    void setPrintPreviewMode(int preview) { files_.setPrintPreviewMode(preview); }
    void copyGraph() { files_.copyGraph(); }
    void picture(PictureTarget target, GraphWindowView::ImageKind kind) {
        files_.picture(target, kind);
    }
    void makeDataFileFromAllChannels() { analysis_.makeDataFileFromAllChannels(); }
    void calculateVod2Points();
    void calculateVodRegression();
    void calculateDelay();
    // find VOD Regions over the X range in view: each region drawn as a VOD line with its
    // label (annotations, its statistics as the label's tip), then the shot's verdict shown.
    void findVodRegions() { analysis_.findVodRegions(); }
    void calculateDeltaY();
    // Copy Data to Clipboard (0 times, 1 values, 2 pairs), Make Data File and Export Data to
    // Excel over the X range in view.
    void copyData(int copyType) { analysis_.copyData(copyType); }
    void makeDataFile() { analysis_.makeDataFile(); }
    void exportToExcel() { analysis_.exportToExcel(); }
    // remove Bad Data Pt and Move Bad Data Pt: each clicked point is removed, or selected and
    // given the value of the next click (sub-graphs only).
    void removeBadDataPoints();
    void moveBadDataPoints();
    // remove Negative Distance Changes over the X range in view (sub-graphs only).
    void removeNegativeDistanceChanges() { points_.removeNegativeDistanceChanges(); }
    void notAvailableYet();

    // What the window shows, for its shell and for tests.
    Graph* graph() const { return state_.graph; }
    long graphNr() const { return state_.graphNr; }
    long dataSetNr() const { return state_.dataSetNr; }
    bool initialised() const { return initialised_; }
    bool isSubGraph() const { return state_.isSubGraph(); }
    int mode() const { return mode_; }
    bool pointSelection() const { return pointSelection_; }
    bool dragZoomAllowed() const { return zoom_.dragZoom(); }
    bool zoomed() const { return zoom_.zoomed(); }
    bool loadedFromPlotFile() const { return files_.loadedFromPlotFile(); }
    bool unloaded() const { return files_.unloaded(); }
    int printPreview() const { return files_.printPreview(); }
    long pointCount() const { return n_; }
    int pickedCount() const { return picked_; }
    const std::string& caption() const { return state_.caption; }
    const std::string& rootCaption() const { return rootCaption_; }
    const std::string& fileInfo() const { return fileInfo_; }
    GraphView::Range currentRange() const { return state_.range(); }
    double fullXMin() const { return zoom_.fullXMin(); }
    double fullXMax() const { return zoom_.fullXMax(); }
    const ZoomHistory& zoomHistory() const { return zoom_.history(); }
    // Titles, annotations and the current range, as the plot file keeps them.
    const ChartState& chartState() const { return state_.chart; }
    static int activationDepth();

private:
    void beginTwoClickFunction(Mode mode, const char* prompt);
    void beginPointEditing(Mode mode, const char* channelGraphRefusal);
    void setPointSelection(bool on);
    void leavePickingState();
    void enterTwoClickMode(int mode, const std::string& prompt);
    void showClickedValue(long pointIndex0);
    void collectPoint(long index);
    void finishTwoPointFunction(long index1, long index2);

    GraphWindowState state_;
    ChartZoom zoom_;
    ChartAnnotations annotations_;
    GraphAnalysisCommands analysis_;
    PointEditing points_;
    GraphFileCommands files_;
    std::string rootCaption_, fileInfo_;
    bool initialised_ = false;
    bool pointSelection_ = false;
    int mode_ = NormalMouse;
    int picked_ = 0;
    long pickedIndex_[2] = {0, 0};
    long n_ = 0;
};
