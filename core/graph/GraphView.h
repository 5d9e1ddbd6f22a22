#pragma once

#include <string>
#include <vector>

// View arithmetic of the graph window, as pure functions of plain values.
namespace GraphView {

struct Range {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// First display of a series: Y padded by 3 % of its span (0.001 when that is below 0.00002),
// X by 3 % for a channel graph and not at all for a sub-graph.
Range firstDisplayRange(const Range& data, bool isSubGraph);

// Y padding after a drag zoom: when the zoom narrowed Y by at least 2 % against the current
// zoom level (0.98 * current span >= new span), the new Y range widens by 3 % of its span at
// each end; otherwise it is kept.
Range zoomedRange(const Range& currentLevel, const Range& dragged);

// The channel graph's Y limits before its first display: a minimum of 0 or more becomes -1,
// a maximum of 1 or less becomes 1.
void channelGraphYLimits(double& ymin, double& ymax);

// The title save As proposes for a view starting at xmin (ms): " VOD 12.34 ms".
std::string defaultSubGraphTitle(double xmin);

// Lowest and highest value of the 1-based series points whose time lies in [from, to],
// removed points (-9999.19) left out; false when there is none.
bool valueRangeIn(const std::vector<double>& x, const std::vector<double>& y, long n, double from,
                  double to, double& ymin, double& ymax);

} // namespace GraphView
