/*
 * Checks the result strings that the two-point text helpers build for the points box. Each case
 * builds its string once when the table is set up, and the loop compares it with the expected
 * text. VOD is the distance change over the time change, scaled by 1000, shown as a magnitude with
 * one decimal. A result that is not a finite number becomes "VOD = ?". The other texts print fixed
 * decimals and units.
 */
#include "core/graph/TwoPointTexts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TwoPointTexts;

namespace {

// First case: (33 - 20) / (12 - 10) = 6.5, times 1000 gives 6500.0. Swapping the points or making
// the distance fall gives the same text. Rounding: 6.52345 * 1000 = 6523.45, printed as 6523.5.
// The regression text takes a slope, keeps its sign and has no "VOD = " prefix. 1e306 * 1000
// overflows to infinity, so it falls back to "?". Equal times divide by zero and give "?" as well.
TEST(TwoPointTexts, ResultTextsOfThePointsBox) {
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"two-point VOD", twoPointVodText(10, 20, 12, 33, "m/s"), "VOD = 6500.0 m/s"},
        {"two-point VOD reversed", twoPointVodText(12, 33, 10, 20, "m/s"), "VOD = 6500.0 m/s"},
        {"falling distance is positive", twoPointVodText(10, 33, 12, 20, "ft/s"), "VOD = 6500.0 ft/s"},
        {"equal times", twoPointVodText(10, 20, 10, 33, "m/s"), "VOD = ?"},
        {"rounding", twoPointVodText(0, 0, 1, 6.52345, "m/s"), "VOD = 6523.5 m/s"},
        {"regression", regressionVodText(5, "m/s"), "5000.0 m/s"},
        {"regression keeps its sign", regressionVodText(-2.5, "ft/s"), "-2500.0 ft/s"},
        // Never a VOD that is not a finite number.
        {"two-point over an infinite distance", twoPointVodText(10, 20, 12, 1e308 * 10, "m/s"),
         "VOD = ?"},
        {"two-point overflowing", twoPointVodText(0, -1.7e308, 1e-3, 1.7e308, "m/s"), "VOD = ?"},
        {"regression not a number", regressionVodText(std::nan(""), "m/s"), "VOD = ?"},
        {"regression infinite", regressionVodText(1e306, "m/s"), "VOD = ?"},
        {"delta T", deltaTText(10.5, 12.5, "ms"), "T = 2.0000 ms"},
        {"delta Y", deltaYText(3.25, 5.0, "m"), "Y = 1.7500 m"},
        {"average", averageText(1, 2, 3.5, 4.25, 3.125),
         "Average from (1.0000 ms,2.000000) to (3.5000 ms,4.250000) = 3.125000"},
        {"integral", integralText(0.0125, "m * ms", false, 0), "Integral = 0.012500 m * ms"},
        {"integral to the baseline", integralText(2, "m * ms", true, 1.25),
         "Integral = 2.000000 m * ms (to 1.2500 ms)"},
    };
    for (const auto& c : cases) {
        // The case name goes into any failure message, so a failing row can be found.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

} // namespace
