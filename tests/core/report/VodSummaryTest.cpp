/*
 * Checks VodSummary::of against an independent two-pass mean and sample standard deviation over
 * several series. It also checks the NaN answers it gives for one value and for none.
 */
#include "core/report/VodSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace {

// The textbook two-pass figures, computed apart from the code under test.
struct Expected {
    double mean, sd;
};
// The spread divides by n - 1, so this helper needs at least two values.
Expected twoPass(const std::vector<double>& v) {
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    double squares = 0;
    for (double x : v) {
        squares += (x - mean) * (x - mean);
    }
    return {mean, std::sqrt(squares / static_cast<double>(v.size() - 1))};
}

// The far-from-zero series has mean 1e9 + 10 and deviations -6, -3, 3 and 6, so sd = sqrt(90 / 3)
// ≈ 5.48. That sd is tiny beside values near 1e9.
TEST(VodSummary, MatchesTheTextbookFiguresForSeveralSeries) {
    const struct {
        const char* name;
        std::vector<double> vods;
    } cases[] = {
        {"two shots", {6000, 6200}},
        {"four shots", {6100.5, 6090.25, 6111.75, 6098}},
        {"close values far from zero", {1e9 + 4, 1e9 + 7, 1e9 + 13, 1e9 + 16}},
        {"feet per second", {19000, 20500, 21010, 18990, 20000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VodSummary s = VodSummary::of(c.vods);
        const Expected e = twoPass(c.vods);
        EXPECT_EQ(s.n, c.vods.size());
        EXPECT_NEAR(s.mean, e.mean, 1e-9 * std::fabs(e.mean));
        // The relative tolerance scales with sd, and the added 1e-12 keeps the bound above zero.
        EXPECT_NEAR(s.sd, e.sd, 1e-7 * e.sd + 1e-12);
        EXPECT_NEAR(s.cvPercent, e.sd / e.mean * 100, 1e-7);
        EXPECT_EQ(s.min, *std::min_element(c.vods.begin(), c.vods.end()));
        EXPECT_EQ(s.max, *std::max_element(c.vods.begin(), c.vods.end()));
    }
}

TEST(VodSummary, SpreadNeedsTwoShotsAndFiguresNeedOne) {
    const VodSummary one = VodSummary::of({6100});
    EXPECT_EQ(one.n, 1u);
    EXPECT_EQ(one.mean, 6100);
    EXPECT_EQ(one.min, 6100);
    // With one value, mean, min and max are set but sd and cvPercent are NaN. With none, n is 0
    // and the figures are NaN as well.
    EXPECT_TRUE(std::isnan(one.sd));
    EXPECT_TRUE(std::isnan(one.cvPercent));
    const VodSummary none = VodSummary::of({});
    EXPECT_EQ(none.n, 0u);
    EXPECT_TRUE(std::isnan(none.mean));
    EXPECT_TRUE(std::isnan(none.max));
}

} // namespace
