#pragma once

#include "core/graphwindow/ChartAnnotations.h"
#include "core/graphwindow/GraphWindowState.h"

#include <optional>
#include <string>

// The graph window's calculations and exports: the two-point functions (VOD from two points or
// by regression, delay, delta Y, average, integral) drawn as labelled lines, find VOD Regions,
// and the data exports over the X range in view. Times in the data set's time unit.
class GraphAnalysisCommands {
public:
    // A two-point function's label and the label's tip; both empty when nothing was drawn.
    struct TwoPointResult {
        std::string text, detail;
    };

    GraphAnalysisCommands(GraphWindowState& window, ChartAnnotations& annotations)
        : window_(window), annotations_(annotations) {}

    // The function with GraphMsg code (Vod2Pt to IntegralToBaseline) between (t1, y1) and
    // (t2, y2), drawn on the chart; nothing for any other code. Throws what the calculation
    // throws.
    std::optional<TwoPointResult> drawTwoPointFunction(long code, double t1, double y1, double t2,
                                                       double y2);
    // The points box's function on Point 1 and Point 2 of the picked-point store; its result
    // becomes the store's result for this graph. False for a code that is no two-point
    // function (nothing done).
    bool runOnPickedPoints(long code);
    // The function between two plotted points (1-based indexes); a calculation that fails draws
    // nothing.
    void runOnPlottedPoints(long code, long index1, long index2);

    void findVodRegions();
    // 0 times, 1 values, 2 pairs.
    void copyData(int copyType);
    void makeDataFile();
    void exportToExcel();
    void makeDataFileFromAllChannels();

private:
    GraphWindowState& window_;
    ChartAnnotations& annotations_;
};
