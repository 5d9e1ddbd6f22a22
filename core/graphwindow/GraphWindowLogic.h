#pragma once

#include "core/registry/ChartState.h"
#include "core/graph/GraphView.h"
#include "core/graph/GraphWindowInterface.h"
#include "core/graphwindow/GraphWindowView.h"
#include "core/graphwindow/ZoomHistory.h"

#include <string>
#include <vector>

// The graph window's behaviour without a screen: modes, point selection, zoom and its history,
// activation, save As, rename, deleteThisGraph, the close rules, pictures and the chart state kept in
// the plot file. The Qt graph window is a thin shell that forwards its events here and draws
// what this class hands its view. Times in the data set's time unit, values in distance units.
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
    enum class PictureTarget { Clipboard, File };

    static const char* const NotAvailable;

    explicit GraphWindowLogic(GraphWindowView& view);

    // GraphWindowInterface: what the graph object calls.
    void setParentObject(Graph* graph) override { graph_ = graph; }
    void initGraph(Graph* graph, long dataSetNr, long graphNr) override;
    void load() override;
    void setCaption(const std::string& caption) override;
    void setCurRootCaption(const std::string& caption) override;
    void setCurrentFileInfo(const std::string& info) override;
    void setData(const std::vector<double>& x, const std::vector<double>& y, long n, double xmin,
                 double xmax, double ymin, double ymax) override;
    void reSetData(const std::vector<double>& x, const std::vector<double>& y, long n,
                   bool refresh) override;
    void resetAxisLimits(double xmin, double ymin, double xmax, double ymax) override;
    void setYaxis() override;
    void processMsg(long code) override;
    double chartValue(long code) override;
    std::string chartString(long code) override;
    void setChartString(long code, const std::string& text) override;
    void processEdit(const GraphEdit& edit) override;
    void processEditTitle(const TitleEdit& edit) override;
    void exitClose() override;

    // The points box's two-point functions (61 to 68) on Point 1 and Point 2 of the
    // picked-point store; the result becomes the store's result for this graph.
    void handleSelected2ptFunction(long code);
    // 0.16 ms either side of the clicked point, Y from -5 to 1.4 x value + 5, as the next zoom
    // level.
    void zoomAroundClickedPoint();

    // Events of the window and its chart.
    // The window became the active child window. Nested activations stop at a depth of 3.
    void activated();
    // A rectangle dragged in zoom mode (data units).
    void zoomCompleted(const GraphView::Range& dragged);
    // The chart was dragged to another range in normal mode.
    void panCompleted(const GraphView::Range& shown);
    // A click in the chart at (x, y) in data units; pointIndex0 is the 0-based index of the
    // data point hit while point hot spots are on, else -1.
    void mouseClicked(double x, double y, long pointIndex0);
    void axisDoubleClicked();
    // Edits opened from the chart: an annotation double-clicked (its index in the list), a
    // title double-clicked, an axis title clicked. xpos, ypos: the pointer in the window.
    void annotationDoubleClicked(long index, long xpos, long ypos);
    void titleDoubleClicked(bool mainTitle, long xpos, long ypos);
    void axisTitleClicked(bool xAxis, long xpos, long ypos);
    // A press on a text annotation starts dragging it; answers whether it did. The text
    // follows the pointer (data units) until the button is released.
    bool annotationPressed(long index);
    void mouseMoved(double x, double y);
    void mouseReleased();
    bool dragging() const { return dragIndex_ >= 0; }
    // Escape: leaves a two-click mode (and zoom or point picking) for the normal mouse.
    void escapePressed();
    // The close box (and every other close): answers whether the window may close.
    bool queryClose();

    // Menu commands.
    void menuZoom();
    void unzoom();
    void resetToFullRange();
    void changeAxes();
    void saveAs();
    void saveCurrentStartEndTimes();
    void rename();
    void deleteThisGraph();
    void print();
    void setPrintPreviewMode(int preview);
    void copyGraph();
    void picture(PictureTarget target, GraphWindowView::ImageKind kind);
    void makeDataFileFromAllChannels();
    void calculateVod2Points();
    void calculateVodRegression();
    void calculateDelay();
    // find VOD Regions over the X range in view: each region drawn as a VOD line with its
    // label (annotations, its statistics as the label's tip), then the shot's verdict shown.
    void findVodRegions();
    void calculateDeltaY();
    // Copy Data to Clipboard (0 times, 1 values, 2 pairs), Make Data File and Export Data to
    // Excel over the X range in view.
    void copyData(int copyType);
    void makeDataFile();
    void exportToExcel();
    // remove Bad Data Pt and Move Bad Data Pt: each clicked point is removed, or selected and
    // given the value of the next click (sub-graphs only).
    void removeBadDataPoints();
    void moveBadDataPoints();
    // remove Negative Distance Changes over the X range in view (sub-graphs only).
    void removeNegativeDistanceChanges();
    void notAvailableYet();

    // What the window shows, for its shell and for tests.
    Graph* graph() const { return graph_; }
    long graphNr() const { return graphNr_; }
    long dataSetNr() const { return dataSetNr_; }
    bool initialised() const { return initialised_; }
    bool isSubGraph() const;
    int mode() const { return mode_; }
    bool pointSelection() const { return pointSelection_; }
    bool dragZoomAllowed() const { return dragZoom_; }
    bool zoomed() const { return zoomed_; }
    bool loadedFromPlotFile() const { return loadedFromPlotFile_; }
    bool unloaded() const { return unloaded_; }
    int printPreview() const { return printPreview_; }
    long pointCount() const { return n_; }
    int pickedCount() const { return picked_; }
    const std::string& caption() const { return caption_; }
    const std::string& rootCaption() const { return rootCaption_; }
    const std::string& fileInfo() const { return fileInfo_; }
    GraphView::Range currentRange() const;
    double fullXMin() const { return fullXmin_; }
    double fullXMax() const { return fullXmax_; }
    const ZoomHistory& zoomHistory() const { return history_; }
    // Titles, annotations and the current range, as the plot file keeps them.
    const ChartState& chartState() const { return state_; }
    static int activationDepth();

private:
    void beginTwoClickFunction(Mode mode, const char* prompt);
    void beginPointEditing(Mode mode, const char* channelGraphRefusal);
    void setThisAsCurrentGraph();
    void setPointSelection(bool on);
    void leavePickingState();
    void enterTwoClickMode(int mode, const std::string& prompt);
    void setRange(const GraphView::Range& r);
    void replot(const GraphView::Range& r, bool force);
    bool savePlotFile(const std::string& path);
    void collectPoint(long index);
    void finishTwoPointFunction(long index1, long index2);
    void addLine(double x1, double y1, double x2, double y2, const std::string& label,
                 long labelColour, const std::string& tip = {});
    // Adds an annotation under the graph's next annotation number; answers its index.
    std::size_t addAnnotation(int type, double x, double y, const std::string& text, long colour);
    void placeText(double x, double y);
    void collectLineEnd(double x, double y);
    void deleteAnnotation(long n);
    bool isAnnotation(long n) const;
    void redrawAnnotations();

    GraphWindowView& view_;
    Graph* graph_ = nullptr;
    bool closingByProgram_ = false;
    std::string rootCaption_, caption_, fileInfo_;
    bool noSaveOnUnload_ = false;
    bool initialised_ = false;
    bool zoomed_ = false;
    bool loadedFromPlotFile_ = false;
    bool pointSelection_ = false;
    int mode_ = NormalMouse;
    int printPreview_ = 0;
    std::string newText_;
    long graphNr_ = 0, dataSetNr_ = 0;
    int picked_ = 0;
    long pickedIndex_[2] = {0, 0};
    long movingIndex_ = 0; // the point chosen to move, while in mode 25
    int lineEndCount_ = 0;
    double lineEnds_[2][2] = {{0, 0}, {0, 0}};
    double fullXmin_ = 0, fullXmax_ = 0;
    ZoomHistory history_;
    ChartState state_;
    long n_ = 0;
    bool dragZoom_ = false;
    bool unloaded_ = false;
    bool redrawn_ = false;
    long dragIndex_ = -1;
    bool moveBusy_ = false;
};
