/*
 * Builds the result labels of the two-point measurements: twoPointVod computes a speed from two
 * points, and the text functions turn values into fixed strings through formatNumber's patterns.
 * twoPointVodText and regressionVodText fall back to "VOD = ?" when no finite speed exists.
 */
#include "core/graph/TwoPointTexts.h"

#include "core/base/NumberFormat.h"

#include <cmath>

namespace TwoPointTexts {

const char* const AverageFailed = "Error : average not calculated";
const char* const SubGraphsOnly = "This function is only available for sub-graphs.";

bool twoPointVod(double t1, double d1, double t2, double d2, double& vod, double timeMultiplier) {
    if (t1 == t2) {
        return false;
    }
    // A multiplier of 0 is taken as 1, so the time difference is not forced to zero. Example:
    // t1=0, d1=0, t2=2, d2=10, m=1 gives |10/2| x 1000 = 5000.
    const double m = timeMultiplier == 0 ? 1.0 : timeMultiplier;
    const double speed = std::fabs((d2 - d1) / (t2 * m - t1 * m)) * 1000;
    // Catches a NaN or infinite speed, which non-finite inputs or an overflowing product t*m can
    // still produce after the equal-times check; vod is then left as it was.
    if (!std::isfinite(speed)) {
        return false;
    }
    vod = speed;
    return true;
}

std::string twoPointVodText(double t1, double d1, double t2, double d2, const std::string& vodUnits,
                         double timeMultiplier) {
    double vod = 0;
    if (!twoPointVod(t1, d1, t2, d2, vod, timeMultiplier)) {
        return "VOD = ?";
    }
    return "VOD = " + formatNumber(vod, "#0.0") + " " + vodUnits;
}

std::string regressionVodText(double slopePerMs, const std::string& vodUnits) {
    // Only a finite scaled slope is formatted; its sign is kept, unlike the two-point speed.
    if (!std::isfinite(slopePerMs * 1000)) {
        return "VOD = ?";
    }
    return formatNumber(slopePerMs * 1000, "#0.0") + " " + vodUnits;
}

std::string deltaTText(double t1, double t2, const std::string& timeUnits) {
    return "T = " + formatNumber(t2 - t1, "0.0000") + " " + timeUnits;
}

std::string deltaYText(double y1, double y2, const std::string& yUnits) {
    return "Y = " + formatNumber(y2 - y1, "0.0000") + " " + yUnits;
}

std::string averageText(double x1, double y1, double x2, double y2, double average) {
    return "Average from (" + formatNumber(x1, "0.0000") + " ms," + formatNumber(y1, "0.000000") +
           ") to (" + formatNumber(x2, "0.0000") + " ms," + formatNumber(y2, "0.000000") +
           ") = " + formatNumber(average, "0.000000");
}

std::string integralText(double result, const std::string& units, bool stoppedAtBaseline,
                      double endTime) {
    std::string text = "Integral = " + formatNumber(result, "0.000000") + " " + units;
    // The end time is appended only when the integral stopped at the baseline; otherwise endTime
    // is ignored.
    if (stoppedAtBaseline) {
        text += " (to " + formatNumber(endTime, "0.0000") + " ms)";
    }
    return text;
}

} // namespace TwoPointTexts
