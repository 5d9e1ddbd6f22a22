/*
 * Checks that FastNumberFormat gives exactly the text formatNumber gives for the same value and
 * pattern. A pattern is passed as counts of required decimals (the 0s after the point) and
 * optional decimals (the #s). The main test runs six patterns over a large list of values. These
 * include signed zeros, infinities, NaN, denormals, values just beside decimal halves, random
 * magnitudes and recording-like times. Fixed examples pin sign and rounding cases and show that
 * append adds to an existing string.
 */
#include "core/analysis/FastNumberFormat.h"

#include "core/base/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Gathers values where rounding or sign handling is most likely to differ between the two
// formatters.
std::vector<double> awkwardValues() {
    std::vector<double> v = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             0.125,
                             0.0625,
                             1.03125,
                             -2.5,
                             1e-9,
                             -1e-9,
                             -0.00004,
                             0.00005,
                             1.00005,
                             2.675,
                             0.0000005,
                             -0.0000005,
                             999999.99995,
                             123456.7890125,
                             9.99999999,
                             1e14,
                             1e20,
                             -1e300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan("")};
    // Decimal halves at every scale the patterns use, and their neighbours.
    for (int d = 1; d <= 6; ++d) {
        // Each step builds halves (k + 0.5) at scale 10^-d. Their nearest doubles below and above
        // are added too, because rounding decisions are closest there.
        const double unit = std::pow(10.0, -d);
        for (int k = 0; k < 2000; ++k) {
            // Multiplying by 7.3 moves the values off the decimal grid, and their negatives test
            // the sign path.
            const double x = (k + 0.5) * unit * 7.3;
            v.push_back(x);
            v.push_back(-x);
            v.push_back((k + 0.5) * unit);
            v.push_back(std::nextafter((k + 0.5) * unit, 0.0));
            v.push_back(std::nextafter((k + 0.5) * unit, 1e9));
        }
    }
    // A fixed seed keeps the random values, and any mismatch they reveal, the same from run to
    // run.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-9, 12);
    for (int i = 0; i < 200000; ++i) {
        // Mantissas up to 10 in size times 10^-9 to 10^12 cover magnitudes from about 1e-9 to
        // 1e13.
        v.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    }
    // Times of a recording: location times t0 + k dt in ms and rescaled.
    for (long k = 0; k < 200000; k += 7) {
        // Location times start at -262.144 ms and step by 0.001 ms, sampling every seventh
        // location. Dividing by 1000 gives the same times rescaled.
        const double t = -262.144 + static_cast<double>(k) * 0.001;
        v.push_back(t);
        v.push_back(t / 1000);
    }
    return v;
}

TEST(FastNumberFormat, WritesWhatFormatNumberWrites) {
    const struct {
        const char* pattern;
        // For example, "0.0###" is one required and three optional decimals, and "0" has none of
        // either.
        int required, optional;
    } patterns[] = {
        {"0.0000", 4, 0},   {"0.000000", 6, 0}, {"0.0###", 1, 3},
        {"0.0#####", 1, 5}, {"0.##", 0, 2},     {"0", 0, 0},
    };
    const std::vector<double> values = awkwardValues();
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.pattern);
        long mismatches = 0;
        for (double v : values) {
            const std::string expected = formatNumber(v, p.pattern);
            const std::string got = FastNumberFormat::text(v, p.required, p.optional);
            // Every mismatch is counted, but only the first five per pattern are printed, to keep
            // the output short.
            if (got != expected && ++mismatches <= 5) {
                // Hexfloat shows the exact double, which the decimal text alone could hide.
                ADD_FAILURE() << "value " << std::hexfloat << v << std::defaultfloat << " (" << v
                              << "): " << got << " instead of " << expected;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// -0.00004 at four decimals loses its minus sign ("0.0000"), while 0.00005 rounds up to "0.0001".
// 12.0 keeps its one required decimal, and 1.2345678 is cut at six decimals in all.
TEST(FastNumberFormat, KnownTexts) {
    const struct {
        double value;
        int required, optional;
        const char* text;
    } cases[] = {
        {1.23456789, 4, 0, "1.2346"},  {-0.00004, 4, 0, "0.0000"},    {2.5, 1, 3, "2.5"},
        {0.00005, 4, 0, "0.0001"},     {-1.00005, 4, 0, "-1.0001"},   {12.0, 1, 5, "12.0"},
        {1.2345678, 1, 5, "1.234568"}, {786.432, 6, 0, "786.432000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FastNumberFormat::text(c.value, c.required, c.optional), c.text) << c.value;
    }
    std::string out = "x";
    // The text is added after the existing "x" rather than replacing it.
    FastNumberFormat::append(out, 3.0, 1, 3);
    EXPECT_EQ(out, "x3.0");
}

} // namespace
