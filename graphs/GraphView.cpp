/*
 * Computes axis ranges for a graph: the first view pads the data range on each side, a drag zoom
 * pads its y span, and channel graphs get y limits of at least -1 to 1.
 */
#include "graphs/GraphView.h"

#include <cmath>

namespace GraphView {

Range firstDisplayRange(const Range& data, bool isSubGraph) {
    double py = 0.03 * std::fabs(data.ymax - data.ymin);
    // A flat series gets a fixed pad so the range never collapses; for example, ymin = ymax = 5
    // gives a y range of 4.999 to 5.001.
    if (py < 0.00002) {
        py = 0.001;
    }
    const double px = isSubGraph ? 0.0 : 0.03 * std::fabs(data.xmax - data.xmin);
    return {data.xmin - px, data.xmax + px, data.ymin - py, data.ymax + py};
}

Range zoomedRange(const Range& currentLevel, const Range& dragged) {
    const double s = std::fabs(currentLevel.ymax - currentLevel.ymin);
    const double f = std::fabs(dragged.ymax - dragged.ymin);
    Range r = dragged;
    // Padding applies only when the drag covers at most 98% of the current y span; for example, a
    // span of 10 and a drag of 4 gives 3% of 4 (0.12) on each side.
    if (0.98 * s >= f) {
        r.ymin -= 0.03 * f;
        r.ymax += 0.03 * f;
    }
    return r;
}

void channelGraphYLimits(double& ymin, double& ymax) {
    if (ymin >= 0) {
        ymin = -1;
    }
    if (ymax <= 1) {
        ymax = 1;
    }
}

} // namespace GraphView
