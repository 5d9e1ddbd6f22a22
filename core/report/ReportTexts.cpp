/*
 * Formats report figures as fixed-precision text, and turns a non-finite VOD, interval or R² into
 * a dash.
 */
#include "core/report/ReportTexts.h"

#include "core/base/NumberFormat.h"

#include <cmath>

namespace ReportTexts {

std::string timeText(double t) {
    return formatNumber(t, "0.0000");
}

std::string lengthText(double length) {
    return formatNumber(length, "0.000");
}

std::string vodText(double vod) {
    return formatNumber(vod, "0.0");
}

// fabs keeps the half-width positive even if low and high arrive swapped: 6088 and 6112 both ways
// give 12.
double ciHalfWidth(double low, double high) {
    return std::fabs(high - low) / 2;
}

std::string vodWithCiText(double vod, double low, double high) {
    if (!std::isfinite(vod) || !std::isfinite(low) || !std::isfinite(high)) {
        return "-";
    }
    return vodText(vod) + " \u00b1 " + vodText(ciHalfWidth(low, high));
}

std::string r2Text(double r2) {
    if (!std::isfinite(r2)) {
        return "-";
    }
    return formatNumber(r2, "0.00000");
}

std::string sampleSpeedText(long hz) {
    // Picks the largest unit that divides evenly: 250000 gives "250 kHz", 12345 stays in Hz, and
    // zero or a negative value falls through to Hz.
    if (hz > 0 && hz % 1000000 == 0) {
        return std::to_string(hz / 1000000) + " MHz";
    }
    if (hz > 0 && hz % 1000 == 0) {
        return std::to_string(hz / 1000) + " kHz";
    }
    return std::to_string(hz) + " Hz";
}

std::string percentText(long percent) {
    return percent < 0 ? std::string() : std::to_string(percent) + " %";
}

std::string footerText(const std::string& version, std::time_t made) {
    std::tm local{};
    // localtime_r fills this local struct instead of the static one localtime shares between
    // callers.
    localtime_r(&made, &local);
    char when[64] = {};
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M %Z", &local);
    return "QN2Analyze " + version + ", report made " + when;
}

} // namespace ReportTexts
