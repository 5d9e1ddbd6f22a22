/*
 * Decides the range the chart shows and keeps ZoomHistory in step with it. Range changes go
 * through setRange, which writes the chart state's limits and shows them. replot then asks the
 * graph to reload points for the new X range and redraws the view, unless seriesRedrawn was called
 * during that reload. Drag zoom and the zoom around a clicked point push their range onto the
 * history; unzoom and the full-range reset take theirs from it.
 */
#include "core/graphwindow/ChartZoom.h"

#include "core/registry/DataSetRegistry.h"
#include "core/registry/PointPicking.h"

GraphView::Range ChartZoom::showFirst(const GraphView::Range& data, bool subGraph) {
    const GraphView::Range shown = GraphView::firstDisplayRange(data, subGraph);
    storeRange(shown);
    fullXmin_ = shown.xmin;
    fullXmax_ = shown.xmax;
    history_.reset(shown);
    return shown;
}

void ChartZoom::storeRange(const GraphView::Range& r) {
    ChartState& chart = window_.chart;
    chart.hasRange = true;
    chart.xmin = r.xmin;
    chart.xmax = r.xmax;
    chart.ymin = r.ymin;
    chart.ymax = r.ymax;
}

void ChartZoom::setRange(const GraphView::Range& r) {
    storeRange(r);
    window_.view.showChartState(window_.chart);
}

// redrawn_ is cleared first, so only a seriesRedrawn call during resetPlotPtsChannel skips the
// view's redraw. force is false for zoom and pan, and true for unzoom and the full range.
void ChartZoom::replot(const GraphView::Range& r, bool force) {
    redrawn_ = false;
    if (window_.hasDataSet()) {
        window_.graph->resetPlotPtsChannel(r.xmin, r.xmax, force, true);
    }
    if (!redrawn_) {
        window_.view.redraw();
    }
}

void ChartZoom::setDragZoom(bool allowed) {
    dragZoom_ = allowed;
    window_.view.setDragZoom(allowed);
}

void ChartZoom::enterZoomMode() {
    setDragZoom(true);
    DataSetRegistry::setToolbarZoom();
}

void ChartZoom::zoomCompleted(const GraphView::Range& dragged) {
    // The negated comparisons also reject a NaN limit.
    if (!(dragged.xmax > dragged.xmin) || !(dragged.ymax > dragged.ymin)) {
        return; // a click without a drag zooms nothing; zoom mode stays
    }
    GraphWindowView& view = window_.view;
    view.setStatusBox(true, " Processing Zoom");
    window_.makeCurrent();
    setDragZoom(false);
    zoomed_ = true;
    // The dragged rectangle is applied to the history's current range, and the result is pushed
    // only after the replot.
    const GraphView::Range r = GraphView::zoomedRange(history_.current(), dragged);
    setRange(r);
    replot(r, false);
    DataSetRegistry::resetGraphToolbar();
    history_.push(r);
    view.setStatusBox(false, "");
}

void ChartZoom::panCompleted(const GraphView::Range& shown) {
    if (!(shown.xmax > shown.xmin) || !(shown.ymax > shown.ymin)) {
        return;
    }
    setRange(shown);
    replot(shown, false);
}

void ChartZoom::unzoom() {
    GraphView::Range r;
    if (history_.count() == 0) {
        return;
    }
    window_.view.setStatusBox(true, " Processing Zoom");
    history_.unzoom(r);
    setRange(r);
    replot(r, true);
    window_.view.setStatusBox(false, "");
}

void ChartZoom::resetToFullRange() {
    window_.view.setStatusBox(true, " Processing Zoom");
    const GraphView::Range r = history_.resetToFullRange();
    setRange(r);
    replot(r, true);
    window_.view.setStatusBox(false, "");
}

void ChartZoom::changeAxes() {
    const GraphView::Range r = window_.range();
    DataSetRegistry::openAxisDialog(r.xmin, r.ymin, r.xmax, r.ymax);
}

void ChartZoom::zoomAroundClickedPoint() {
    double t = 0, v = 0;
    if (!PointPicking::getClickedPoint(t, v)) {
        return;
    }
    // Example: t = 2 and v = 10 give X from 1.84 to 2.16 and Y from -5 to 19; v = -10 gives ymax
    // -9, not above -5, so the mirror makes Y run from -19 to 5.
    GraphView::Range r{t - 0.16, t + 0.16, -5, 1.4 * v + 5};
    if (!(r.ymax > r.ymin)) {
        // Far below zero the rule's range would be upside down; mirror it so the point shows.
        r.ymin = 1.4 * v - 5;
        r.ymax = 5;
    }
    if (window_.hasDataSet()) {
        redrawn_ = false;
        window_.graph->resetPlotPtsChannel(r.xmin, r.xmax, true, true);
    }
    setRange(r);
    window_.view.redraw();
    history_.push(r);
}
