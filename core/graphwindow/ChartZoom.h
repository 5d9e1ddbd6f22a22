#pragma once

#include "core/graph/GraphView.h"
#include "core/graphwindow/GraphWindowState.h"
#include "core/graphwindow/ZoomHistory.h"

// The range a graph window shows: its first display, drag zoom and its history, panning,
// unzoom, the full range and the axis dialog. Ranges in the data set's time unit and distance
// units.
class ChartZoom {
public:
    explicit ChartZoom(GraphWindowState& window) : window_(window) {}

    // The first display of the data's range: becomes the range shown, the full range and zoom
    // level 0. The chart state is shown by the caller.
    GraphView::Range showFirst(const GraphView::Range& data, bool subGraph);
    // Shows r as the current range, without replotting.
    void setRange(const GraphView::Range& r);
    // The graph uploaded and redrew its series itself; a replot need not redraw again.
    void seriesRedrawn() { redrawn_ = true; }

    // While on, a dragged rectangle zooms.
    void setDragZoom(bool allowed);
    void enterZoomMode();
    void zoomCompleted(const GraphView::Range& dragged);
    void panCompleted(const GraphView::Range& shown);
    void unzoom();
    void resetToFullRange();
    void changeAxes();
    // 0.16 ms either side of the clicked point, Y from -5 to 1.4 x value + 5, as the next zoom
    // level.
    void zoomAroundClickedPoint();

    bool dragZoom() const { return dragZoom_; }
    bool zoomed() const { return zoomed_; }
    double fullXMin() const { return fullXmin_; }
    double fullXMax() const { return fullXmax_; }
    const ZoomHistory& history() const { return history_; }

private:
    void storeRange(const GraphView::Range& r);
    void replot(const GraphView::Range& r, bool force);

    GraphWindowState& window_;
    ZoomHistory history_;
    double fullXmin_ = 0, fullXmax_ = 0;
    bool zoomed_ = false;
    bool dragZoom_ = false;
    bool redrawn_ = false;
};
