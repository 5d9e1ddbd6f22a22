/*
 * Pins how TimeAxis maps times to sample locations and back, on an axis with origin 0 and a 1 ms
 * interval, so a time of n ms is location n. One table fixes how locationRange clamps and widens a
 * span. The other fixes how rescale sets the multiplier and unit, and that times are divided by
 * the multiplier while the sampling stays as set.
 */
#include "core/dataset/TimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>

namespace {

// Location n at n ms, 1000 samples per channel: locations 1 to 999.
TimeAxis millisecondAxis(long points = 1000) {
    TimeAxis axis;
    // Origin 0 and interval 1, which the rescaling test checks are still in force after rescale.
    axis.setSampling(0, 1);
    axis.setPoints(points);
    return axis;
}

} // namespace

// Each row gives a pair of times and the first and last locations expected. For example, 10 to 20
// ms gives 10..21, and a single time of 10 gives 10..12, three locations. A two-sample recording
// has only location 1, so there the range cannot reach three.
TEST(TimeAxis, RangesHoldAtLeastThreeLocationsWithinTheRecording) {
    const struct {
        const char* name;
        long points;
        double start, end;
        long first, last;
    } cases[] = {
        {"inside, the end location included", 1000, 10, 20, 10, 21},
        {"one time widened to three", 1000, 10, 10, 10, 12},
        {"reversed times widened from the start", 1000, 20, 10, 20, 22},
        {"halves to even at both ends", 1000, 10.5, 20.5, 10, 22},
        {"before the recording starts at 1", 1000, -50, 5, 1, 6},
        {"past the end stops at points - 1", 1000, 990, 2000, 990, 999},
        {"wholly past the end pulled back", 1000, 2000, 3000, 997, 999},
        {"a recording of two samples", 2, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeAxis::Range r = millisecondAxis(c.points).locationRange(c.start, c.end);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
    }
    // A NaN time must throw; any std::exception type passes.
    EXPECT_THROW(millisecondAxis().locationRange(std::nan(""), 10), std::exception);
}

TEST(TimeAxis, RescalingDividesEveryTime) {
    const struct {
        const char* name;
        bool rescaled;
        double multiplier;
        const char* unit;
        double time;
        long location;
        double expectedMultiplier;
        const char* expectedUnit;
    } cases[] = {
        {"milliseconds by default", false, 0, "", 50, 50, 1, "ms"},
        {"seconds", true, 1000, "s", 0.05, 50, 1000, "s"},
        {"a multiplier of 0 counts as 1", true, 0, "ticks", 50, 50, 1, "ticks"},
        {"a half below rounds down to even", true, 2, "half-ms", 1.25, 2, 2, "half-ms"},
        {"a half above rounds up to even", true, 2, "half-ms", 1.75, 4, 2, "half-ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimeAxis axis = millisecondAxis();
        if (c.rescaled) {
            axis.rescale(c.multiplier, c.unit);
        }
        EXPECT_EQ(axis.multiplier(), c.expectedMultiplier);
        EXPECT_EQ(axis.units(), c.expectedUnit);
        // With multiplier 2, a time of 1.25 gives 2.5 and 1.75 gives 3.5, so the expected 2 and 4
        // show halves going to the even location.
        EXPECT_EQ(axis.locationOfTime(c.time), c.location);
        // The way back divides the location by the multiplier, e.g. location 50 at multiplier 1000
        // gives 0.05.
        EXPECT_NEAR(axis.timeOfLocation(c.location),
                    static_cast<double>(c.location) / c.expectedMultiplier, 1e-12);
        // The sampling itself stays in milliseconds.
        EXPECT_EQ(axis.origin(), 0);
        EXPECT_EQ(axis.interval(), 1);
    }
}
