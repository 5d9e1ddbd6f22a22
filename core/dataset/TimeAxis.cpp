#include "core/dataset/TimeAxis.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounds half to even and keeps the result within [low, high]; refuses times that are not
// numbers, which would otherwise turn into arbitrary locations.
long roundedLocation(double v, long low, long high) {
    if (std::isnan(v)) {
        throw NumberedError(ErrorNumber::Overflow, ErrorSource::DataSet, "Time is not a number");
    }
    const double r = std::nearbyint(v);
    if (r < static_cast<double>(low)) {
        return low;
    }
    if (r > static_cast<double>(high)) {
        return high;
    }
    return static_cast<long>(r);
}

} // namespace

void TimeAxis::rescale(double multiplier, const std::string& unit) {
    rescaled_ = true;
    multiplier_ = multiplier == 0 ? 1.0 : multiplier;
    unit_ = unit;
}

long TimeAxis::locationOfTime(double time) const {
    const double t0 = scaledOrigin(), dt = scaledInterval();
    return roundedLocation((time - t0) / dt, 1, std::max(1L, points_ - 1));
}

double TimeAxis::timeOfLocation(long location) const {
    return scaledOrigin() + static_cast<double>(location) * scaledInterval();
}

TimeAxis::Range TimeAxis::locationRange(double startTime, double endTime) const {
    const double t0 = scaledOrigin(), dt = scaledInterval();
    const long top = std::max(1L, points_ - 1);
    const long big = std::numeric_limits<long>::max() / 4;
    Range r;
    r.first = roundedLocation((startTime - t0) / dt, 1, big);
    r.last = roundedLocation((endTime - t0) / dt + 1, -big, top);
    if (r.last < r.first + 2) {
        r.last = r.first + 2;
    }
    // A range lying beyond the recording is pulled back inside it rather than read past its end.
    if (r.last > top) {
        r.last = top;
        r.first = std::max(1L, std::min(r.first, r.last - 2));
    }
    return r;
}
