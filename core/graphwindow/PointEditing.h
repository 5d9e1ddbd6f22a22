#pragma once

#include "core/graph/GraphWindowInterface.h"
#include "core/graphwindow/GraphWindowState.h"

// Correcting bad points of a sub-graph from its window: removing a clicked point, moving a
// chosen point to the value of the next click, raising the negative distance changes in view.
// Each edit is stored by the data set at once.
class PointEditing {
public:
    // window: the graph window whose series a removal refreshes.
    PointEditing(GraphWindowState& state, GraphWindowInterface& window)
        : state_(state), window_(window) {}

    // The point hit (0-based index, -1 for none) is removed; a failure is shown.
    void removeClicked(long pointIndex0);
    // The point hit becomes the one to move; false when no point was hit.
    bool chooseToMove(long pointIndex0);
    // The chosen point keeps its time and takes value; a failure is shown.
    void moveChosenTo(double value);
    // remove Negative Distance Changes over the X range in view (sub-graphs only), after the
    // person agrees to the number of points moved.
    void removeNegativeDistanceChanges();

private:
    GraphWindowState& state_;
    GraphWindowInterface& window_;
    long movingIndex_ = 0; // 1-based
};
