/*
 * Edits the current sub-graph's points from clicks in its window and refreshes the chart after
 * each change. removeClicked and chooseToMove take the 0-based index the chart reports and turn it
 * into the 1-based index Graph uses. chooseToMove only records that index in movingIndex_, and a
 * later moveChosenTo moves the point it names, so the two calls come in that order. The negative
 * distance pass runs TwoPointCalc::removeSpikes twice, first to count and then, after the person
 * agrees, to move. A NumberedError from the graph or the calculation is shown as a message instead
 * of passing on.
 */
#include "core/graphwindow/PointEditing.h"

#include "core/analysis/TwoPointCalc.h"
#include "core/base/Messages.h"
#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/dataset/DataSet.h"

#include <string>

namespace {

// TwoPointCalc::removeSpikes: count the points to move, or count them and move them.
constexpr int CountOnly = 1;
constexpr int CountAndMove = 2;

} // namespace

void PointEditing::removeClicked(long pointIndex0) {
    Graph* graph = state_.graph;
    // A negative index means no point was hit, and with no graph there is nothing to remove.
    if (pointIndex0 < 0 || !graph) {
        return;
    }
    try {
        double t = 0, v = 0;
        // The chart counts from 0 and Graph from 1, so a click on chart point 0 reads and removes
        // point 1.
        graph->get1Pt(pointIndex0 + 1, t, v);
        // The removed point's time (4 decimals) and value (5 decimals) are read before removePt
        // takes the point away.
        userInteraction().setBottomMessage(formatNumber(t, "0.0000") + ", " +
                                           formatNumber(v, "0.00000"));
        graph->removePt(t, pointIndex0 + 1);
        // The point leaves the chart at once; no replot is needed.
        window_.reSetData(graph->X(), graph->Y(), graph->plotCount(), true);
    } catch (const NumberedError& e) {
        Messages::showMessage(e.description());
    }
}

bool PointEditing::chooseToMove(long pointIndex0) {
    if (pointIndex0 < 0) {
        return false;
    }
    // Stored 1-based, as get1Pt and movePt take it: chart point 4 is kept as 5.
    movingIndex_ = pointIndex0 + 1;
    return true;
}

void PointEditing::moveChosenTo(double value) {
    Graph& graph = *state_.graph;
    try {
        double t = 0, v = 0;
        // The point's time is read so that movePt can keep it and replace only the value.
        graph.get1Pt(movingIndex_, t, v);
        graph.movePt(t, value, movingIndex_);
        // The plotted points are rebuilt over the X range in view, so the current zoom is kept.
        const GraphView::Range r = state_.range();
        graph.resetPlotPtsChannel(r.xmin, r.xmax, true, true);
    } catch (const NumberedError& e) {
        Messages::showMessage(e.description());
    }
}

void PointEditing::removeNegativeDistanceChanges() {
    Graph& graph = *state_.graph;
    if (!graph.isEventGraph()) {
        Messages::showMessage("This function can not be used with an Original graph.[nl]"
                              "Save as a Sub-Graph and try again.");
        return;
    }
    constexpr long MaxMoved = 65536;
    const GraphView::Range r = state_.range();
    DataSet& ds = *graph.dataset();
    // A CountOnly pass with a limit of 0 moves nothing; n is how many points a real pass over this
    // X range would move.
    const long n = TwoPointCalc::removeSpikes(ds, state_.graphNr, r.xmin, r.xmax, 0, CountOnly);
    if (n == 0) {
        Messages::showMessage("No negative distance changes found.");
        return;
    }
    // The count covers only the X range in view, so zooming in to a smaller area brings it under
    // the limit.
    if (n > MaxMoved) {
        Messages::showMessage("Maximum number of moved points is " + std::to_string(MaxMoved) +
                              ".  Please zoom in to a smaller graph area. ");
        return;
    }
    if (!userInteraction().askYesNo("Confirm",
                                    "Removing Negative Distance Changes will require moving " +
                                        std::to_string(n) + " points. Continue?")) {
        return;
    }
    try {
        // The second pass takes the agreed count n as its limit and moves the points.
        TwoPointCalc::removeSpikes(ds, state_.graphNr, r.xmin, r.xmax, n, CountAndMove);
    } catch (const NumberedError& e) {
        // Nothing was moved: say why rather than show the points as moved.
        Messages::showMessage(e.description());
        return;
    }
    // Reached only after a successful move, so the replot shows the moved points.
    graph.resetPlotPtsChannel(r.xmin, r.xmax, true, true);
}
