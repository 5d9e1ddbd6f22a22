#pragma once

#include <string>

// The time axis of a data set's channels. Locations are 1-based sample numbers within a
// channel; times are milliseconds from the trigger, or in the set's own unit when it rescales
// its time (every time divided by the multiplier).
class TimeAxis {
public:
    // The first location is at origin + interval; both in milliseconds.
    void setSampling(double origin, double interval) {
        origin_ = origin;
        interval_ = interval;
    }
    // Samples per channel: locations lie within 1 .. points - 1.
    void setPoints(long points) { points_ = points; }
    // A multiplier of 0 counts as 1. Stays until the next rescaling.
    void rescale(double multiplier, const std::string& unit);

    // Milliseconds, not rescaled.
    double origin() const { return origin_; }
    double interval() const { return interval_; }
    long points() const { return points_; }
    double multiplier() const { return rescaled_ ? multiplier_ : 1.0; }
    std::string units() const { return rescaled_ ? unit_ : "ms"; }
    // Origin and interval in the axis' unit.
    double scaledOrigin() const { return origin_ / multiplier(); }
    double scaledInterval() const { return interval_ / multiplier(); }

    // Rounded to the nearest location (halves to even), within 1 .. points - 1. Throws
    // NumberedError (Overflow) for a time that is not a number.
    long locationOfTime(double time) const;
    double timeOfLocation(long location) const;

    struct Range {
        long first = 0;
        long last = 0;
    };
    // The locations a series from startTime to endTime reads: at least three, and a range
    // beyond the recording pulled back inside it. Throws as locationOfTime.
    Range locationRange(double startTime, double endTime) const;

private:
    double origin_ = 0;
    double interval_ = 1;
    long points_ = 0;
    bool rescaled_ = false;
    double multiplier_ = 1;
    std::string unit_;
};
