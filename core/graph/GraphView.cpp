/*
 * Pure range arithmetic for the graph window: padding at first display and after a zoom, the
 * channel graph's minimum Y limits, a default title and the value range of the visible points.
 */
#include "core/graph/GraphView.h"

#include "core/base/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace GraphView {

Range firstDisplayRange(const Range& data, bool isSubGraph) {
    double py = 0.03 * std::fabs(data.ymax - data.ymin);
    // A flat series, for example 5..5, has a span of 0, so it gets 0.001 and shows as
    // 4.999..5.001.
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
    // Current span 10: a dragged span of 9.9 stays as dragged (9.8 < 9.9); a dragged span of 5
    // widens by 0.15 at each end.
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

std::string defaultSubGraphTitle(double xmin) {
    return " VOD " + formatNumber(xmin, "#0.00") + " ms";
}

bool valueRangeIn(const std::vector<double>& x, const std::vector<double>& y, long n, double from,
                  double to, double& ymin, double& ymax) {
    constexpr double removed = -9999.19;
    // Clamped to n and to both vectors' last index; empty vectors give -1, so the loop does not
    // run.
    const long last = std::min<long>(n, static_cast<long>(std::min(x.size(), y.size())) - 1);
    bool any = false;
    for (long i = 1; i <= last; ++i) {
        const double t = x[static_cast<std::size_t>(i)];
        const double v = y[static_cast<std::size_t>(i)];
        if (t < from || t > to || v == removed || !std::isfinite(v)) {
            continue;
        }
        if (!any) {
            ymin = ymax = v;
            any = true;
        } else {
            ymin = std::min(ymin, v);
            ymax = std::max(ymax, v);
        }
    }
    return any;
}

} // namespace GraphView
