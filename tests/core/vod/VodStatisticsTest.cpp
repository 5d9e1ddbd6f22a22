/*
 * Checks the VOD statistics against data whose answers are known. Straight lines must give back
 * their slope, intercept and a zero-width interval, hand-picked residuals must give exact
 * statistics, and block or AR(1) noise must widen the 95 % interval enough to cover the true VOD.
 * Distances are in metres and times in milliseconds, so a slope of 6.1 m/ms is a VOD of 6100 m/s.
 * The skipped-sample, uniform-axis and per-piece-offset forms of the fit are compared with the
 * plain fit, and a step-by-step recomputation pins the one-pass standard error. The two-point
 * bound, converter step, Student t table and steadiness verdict are checked on worked cases.
 */
#include "core/vod/VodStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using VodStatistics::regression;

// Builds n evenly spaced times from t0. Each value is computed from its index rather than by
// adding dt repeatedly, so rounding does not build up over runs of thousands of samples.
std::vector<double> times(std::size_t n, double t0, double dt) {
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = t0 + static_cast<double>(i) * dt;
    }
    return t;
}

// Noise-free lines must give every statistic exactly, up to rounding. With no residual there is
// nothing to widen the interval, so its width must collapse to about zero.
TEST(VodRegression, PerfectLinesGiveTheirSlopeAndACollapsedInterval) {
    struct Case {
        const char* name;
        double slope, intercept, t0, dt;
        std::size_t n;
    };
    // Three samples is the smallest count the fit accepts; the failure test below shows that two
    // are refused. The flat case still requires an R² of exactly 1, although its y values have no
    // spread.
    const Case cases[] = {{"6100 m/s at 1 MHz", 6.1, -0.5, -2.0, 0.001, 1000},
                          {"three samples", 5.0, 2.0, 10.0, 1.0, 3},
                          {"falling", -3.0, 40.0, 0.0, 0.01, 50},
                          {"flat", 0.0, 1.25, 0.0, 0.004, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = times(c.n, c.t0, c.dt);
        std::vector<double> y(c.n);
        for (std::size_t i = 0; i < c.n; ++i) {
            y[i] = c.intercept + c.slope * t[i];
        }
        const auto s = regression(t.data(), y.data(), c.n);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.samples, static_cast<long>(c.n));
        EXPECT_NEAR(s.slope, c.slope, 1e-9);
        // The VOD is the slope times 1000, turning m/ms into m/s: a slope of 6.1 gives 6100.
        EXPECT_NEAR(s.vod, c.slope * 1000, 1e-6);
        EXPECT_NEAR(s.intercept, c.intercept, 1e-9);
        EXPECT_DOUBLE_EQ(s.rSquared, 1.0);
        EXPECT_NEAR(s.residualRms, 0, 1e-9);
        EXPECT_NEAR(s.vodHigh - s.vodLow, 0, 1e-4);
    }
}

TEST(VodRegression, KnownResidualsGiveTheirStatistics) {
    // Residuals 1, -1, 0, -1, 1 sum to 0 and are orthogonal to t, so the line stays y = 2t.
    const double t[] = {0, 1, 2, 3, 4};
    const double e[] = {1, -1, 0, -1, 1};
    double y[5];
    for (int i = 0; i < 5; ++i) {
        y[i] = 2 * t[i] + e[i];
    }
    const auto s = regression(t, y, 5);
    ASSERT_TRUE(s.ok);
    EXPECT_NEAR(s.slope, 2, 1e-12);
    EXPECT_NEAR(s.intercept, 0, 1e-12);
    // The RMS divides the residual sum of squares by n, not by n − 2: √(4 / 5) ≈ 0.894.
    EXPECT_NEAR(s.residualRms, std::sqrt(4.0 / 5), 1e-12);
    // Syy = 4·Σ(t − 2)² + Σe² = 44, RSS = 4.
    EXPECT_NEAR(s.rSquared, 1 - 4.0 / 44, 1e-12);
    // Five samples leave no room for a long-run variance: the textbook error, t with 3 df.
    const double textbook = std::sqrt(4.0 / 3 / 10);
    EXPECT_NEAR(s.slopeStdError, textbook, 1e-12);
    EXPECT_NEAR(s.degreesOfFreedom, 3, 1e-12);
    // 3.182446 is the two-sided 95 % Student t point for 3 degrees of freedom, the value the table
    // test checks as 3.182. The half-width is 3.182 × √(4/30) × 1000 ≈ 1162 m/s.
    EXPECT_NEAR(s.vodHigh - s.vod, 3.182446 * textbook * 1000, 0.01);
    // The interval is symmetric about the VOD.
    EXPECT_NEAR(s.vod - s.vodLow, s.vodHigh - s.vod, 1e-9);
}

// A 1 mm sine wiggle keeps the residuals nonzero, and the 100 m spike at sample 7 would drag the
// line if the mask did not leave it out. The fit from explicit times and the fit from a start time
// and step must then agree.
TEST(VodRegression, SkippedSamplesAndTheUniformAxisAgree) {
    const auto t = times(30, 1.0, 0.01);
    std::vector<double> y(30);
    for (std::size_t i = 0; i < 30; ++i) {
        y[i] = 0.3 + 4.2 * t[i] + 0.001 * std::sin(static_cast<double>(i));
    }
    y[7] = 100; // a spike, left out
    std::vector<unsigned char> skip(30, 0);
    skip[7] = 1;
    const auto a = regression(t.data(), y.data(), 30, skip.data());
    // regressionUniform takes the first time and the step in place of the time array, here 1.0 and
    // 0.01 as given to times() above.
    const auto b = VodStatistics::regressionUniform(1.0, 0.01, y.data(), 30, skip.data());
    ASSERT_TRUE(a.ok);
    // Thirty samples less the one skipped.
    EXPECT_EQ(a.samples, 29);
    EXPECT_NEAR(a.vod, 4200, 1.0);
    EXPECT_NEAR(a.vod, b.vod, 1e-9);
    EXPECT_NEAR(a.vodHigh, b.vodHigh, 1e-9);
    EXPECT_NEAR(a.rSquared, b.rSquared, 1e-12);
}

// The fit has one common slope and a separate intercept for each piece. The listed indices start
// the pieces, so {0, 40, 70} splits the 100 samples into 0–39, 40–69 and 70–99, and each drop in y
// falls at a piece start.
TEST(VodRegression, OffsetsBetweenPiecesLeaveTheCommonSlope) {
    // 5 m/ms with the probe falling back 8 mm after sample 40 and 3 mm more after sample 70.
    const std::size_t n = 100;
    const auto t = times(n, 0.5, 0.002);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = 5 * t[i] - (i >= 40 ? 0.008 : 0) - (i >= 70 ? 0.003 : 0);
    }
    const auto joined = VodStatistics::regressionWithOffsets(t.data(), y.data(), n, {0, 40, 70});
    ASSERT_TRUE(joined.ok);
    EXPECT_NEAR(joined.vod, 5000, 1e-6);
    EXPECT_NEAR(joined.residualRms, 0, 1e-9);
    // The reported intercept matches the first piece, which carries no offset here.
    EXPECT_NEAR(joined.intercept, 0, 1e-9);
    const auto plain = regression(t.data(), y.data(), n);
    // A single line drawn across the two drops tilts downward and gives less than 4990 m/s.
    EXPECT_LT(plain.vod, 4990) << "one line across the steps is pulled down";
    const auto one = VodStatistics::regressionWithOffsets(t.data(), y.data(), n, {});
    // With no pieces listed, the result must equal the plain fit exactly, so it is compared with
    // EXPECT_EQ rather than within a tolerance.
    EXPECT_EQ(one.vod, plain.vod);
    // Starts of {5, 40} leave samples 0 to 4 in no piece, and the fit is refused.
    EXPECT_FALSE(VodStatistics::regressionWithOffsets(t.data(), y.data(), n, {5, 40}).ok);
}

// Failure cases: two samples leave no degree of freedom, equal times leave no spread in t, a skip
// mask can bring three samples down to two, and a null time array is refused.
TEST(VodRegression, TooFewSamplesOrNoSpreadInTimeFail) {
    const double t2[] = {0, 1}, y2[] = {0, 1};
    EXPECT_FALSE(regression(t2, y2, 2).ok);
    const double t3[] = {5, 5, 5}, y3[] = {0, 1, 2};
    EXPECT_FALSE(regression(t3, y3, 3).ok);
    const unsigned char skip[] = {0, 1, 0};
    const double t4[] = {0, 1, 2}, y4[] = {0, 1, 2};
    EXPECT_FALSE(regression(t4, y4, 3, skip).ok);
    EXPECT_FALSE(regression(nullptr, y4, 3).ok);
}

TEST(VodRegression, BlockResidualsWidenTheIntervalBeyondTheTextbookOne) {
    // Residuals that keep their sign for 40 samples at a time, as a probe's steps make them.
    const std::size_t n = 2000;
    const auto t = times(n, 0, 0.001);
    std::vector<double> y(n);
    std::mt19937 rng(11);
    double e = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A new sign is drawn every 40 samples, so the 2000 samples form 50 blocks of ±2 mm.
        // Within a block the residuals are fully correlated.
        if (i % 40 == 0) {
            e = std::bernoulli_distribution(0.5)(rng) ? 0.002 : -0.002;
        }
        y[i] = 6.2 * t[i] + e;
    }
    const auto s = regression(t.data(), y.data(), n);
    ASSERT_TRUE(s.ok);
    double rss = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = y[i] - (s.intercept + s.slope * t[i]);
        rss += r * r;
    }
    // The times are evenly spaced, so their mean is the midpoint of the first and last.
    const double tm = (t.front() + t.back()) / 2;
    double stt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        stt += (t[i] - tm) * (t[i] - tm);
    }
    // The textbook slope error assumes independent residuals: √(RSS / (n − 2) / Stt).
    const double textbook = std::sqrt(rss / (n - 2) / stt);
    // Block residuals must push the error past three times the textbook value and cut the
    // effective degrees of freedom below n / 4 = 500. The interval must still cover the true 6200
    // m/s.
    EXPECT_GT(s.slopeStdError, 3 * textbook);
    EXPECT_LT(s.degreesOfFreedom, n / 4.0);
    EXPECT_LE(s.vodLow, 6200);
    EXPECT_GE(s.vodHigh, 6200);
}

TEST(VodRegression, IntervalCoversTheTrueVodUnderCorrelatedNoise) {
    // AR(1) noise with coefficient 0.8: a textbook interval covers about two traces in three.
    std::mt19937_64 rng(20261213);
    std::normal_distribution<double> normal(0, 1);
    const std::size_t n = 600;
    const auto t = times(n, 0, 0.001);
    std::vector<double> y(n);
    int covered = 0;
    const int traces = 300;
    for (int k = 0; k < traces; ++k) {
        // e starts from the process's stationary spread. With coefficient 0.8 the variance is 1 /
        // (1 − 0.64) = 1 / 0.36, so the standard deviation is 1 / 0.6, and the first samples are
        // no quieter than the rest.
        double e = normal(rng) / 0.6;
        for (std::size_t i = 0; i < n; ++i) {
            e = 0.8 * e + normal(rng);
            y[i] = 5.5 * t[i] + 0.002 * e;
        }
        const auto s = regression(t.data(), y.data(), n);
        // A trace counts as covered when its interval contains the true 5500 m/s.
        covered += s.vodLow <= 5500 && 5500 <= s.vodHigh ? 1 : 0;
    }
    const double coverage = static_cast<double>(covered) / traces;
    // The limits sit around the nominal 95 %, leaving room for the sampling error of 300 traces.
    EXPECT_GE(coverage, 0.88);
    EXPECT_LE(coverage, 0.99);
}

// The standard error as the steps of the method spell it out, each over stored scores: the
// scores (t - t̄)·e, their AR(1) whitening, the demeaned whitened scores, Andrews' bandwidth
// and the sum of squared overlapping batch sums, recoloured.
double stepByStepStdError(const std::vector<double>& t, const std::vector<double>& y,
                          double& bandwidth) {
    // Means of time and distance, each term divided by n as it is added.
    const std::size_t n = t.size();
    double tm = 0, ym = 0;
    for (std::size_t i = 0; i < n; ++i) {
        tm += t[i] / static_cast<double>(n);
        ym += y[i] / static_cast<double>(n);
    }
    double stt = 0, sty = 0;
    for (std::size_t i = 0; i < n; ++i) {
        stt += (t[i] - tm) * (t[i] - tm);
        sty += (t[i] - tm) * (y[i] - ym);
    }
    std::vector<double> u(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Scores u = (t − t̄)·e, where e is the residual about the centred least-squares line of
        // slope sty / stt.
        u[i] = (t[i] - tm) * ((y[i] - ym) - sty / stt * (t[i] - tm));
    }
    double s00 = 0, s01 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        s00 += u[i] * u[i];
        // s01 sums the products of neighbouring scores from i = 1 on; the lag-one correlation s01
        // / s00 is taken from it below.
        s01 += i > 0 ? u[i] * u[i - 1] : 0;
    }
    // The lag-one correlation is held within ±0.97 so that the recolouring factor 1 / (1 − rho)²
    // stays finite; at 0.97 it is about 1111.
    const double rho = std::clamp(s01 / s00, -0.97, 0.97);
    std::vector<double> w(n - 1);
    double mean = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // Whitening pairs each score with the one before it, so there are n − 1 whitened values.
        w[k] = u[k + 1] - rho * u[k];
        mean += w[k] / static_cast<double>(n - 1);
    }
    double w00 = 0, w01 = 0;
    for (std::size_t k = 0; k < w.size(); ++k) {
        w[k] -= mean;
        w00 += w[k] * w[k];
        w01 += k > 0 ? w[k] * w[k - 1] : 0;
    }
    const double m = static_cast<double>(w.size());
    // The bandwidth comes from the lag-one correlation r of the whitened scores. With r = 0, alpha
    // is 0, the ceiling is 0 and the clamp raises it to 1. The upper clamp keeps the window at
    // most a third of m.
    const double r = std::clamp(w01 / w00, -0.97, 0.97);
    const double alpha = 4 * r * r / std::pow((1 - r) * (1 + r), 2);
    const double b = std::clamp(std::ceil(1.1447 * std::cbrt(alpha * m)), 1.0, std::floor(m / 3));
    bandwidth = b;
    double perSample = w00 / m;
    // A bandwidth of 1 keeps the plain mean square w00 / m.
    if (b > 1) {
        const auto len = static_cast<std::size_t>(b);
        double sumSq = 0;
        // The windows cover every run of len consecutive whitened values, m − len + 1 of them,
        // each overlapping the next in all but one value.
        for (std::size_t j = 0; j + len <= w.size(); ++j) {
            double window = 0;
            for (std::size_t k = j; k < j + len; ++k) {
                window += w[k];
            }
            sumSq += window * window;
        }
        // The mean squared window sum per unit of window length, scaled by m / (m − b).
        perSample = sumSq / b / (m - b + 1) * m / (m - b);
    }
    // Dividing by (1 − rho)² undoes the whitening. The variance of the score sum, divided by stt²,
    // is the slope variance, so the standard error is √v / stt.
    const double v = static_cast<double>(n) * perSample / ((1 - rho) * (1 - rho));
    return std::sqrt(v) / stt;
}

// The one-pass regression must match stepByStepStdError within 1e-9 relative and choose the same
// bandwidth. The cases cover independent, positively correlated and negatively correlated noise,
// up to 5000 samples.
TEST(VodRegression, TheOnePassIntervalIsTheMethodStepByStep) {
    std::mt19937_64 rng(7);
    std::normal_distribution<double> normal(0, 1);
    const struct {
        double ar;
        std::size_t n;
    } cases[] = {{0.0, 40}, {0.5, 300}, {0.9, 2000}, {0.97, 5000}, {-0.4, 800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ar) + " over " + std::to_string(c.n));
        const auto t = times(c.n, -1.5, 0.001);
        std::vector<double> y(c.n);
        double e = 0;
        for (std::size_t i = 0; i < c.n; ++i) {
            e = c.ar * e + normal(rng);
            // Rounding e to whole units makes the noise move in 1.5 mm steps, as a converter's
            // output does, so ties and flat runs occur.
            y[i] = 4.0 + 6.3 * t[i] + 0.0015 * std::round(e);
        }
        double bandwidth = 0;
        const double expected = stepByStepStdError(t, y, bandwidth);
        const auto s = regression(t.data(), y.data(), c.n);
        ASSERT_TRUE(s.ok);
        // The bandwidth is a whole number produced by a ceiling and a clamp, so it is compared
        // exactly.
        EXPECT_EQ(s.bandwidth, bandwidth);
        double rss = 0, stt = 0;
        const double tm = (t.front() + t.back()) / 2;
        for (std::size_t i = 0; i < c.n; ++i) {
            const double r = y[i] - (s.intercept + s.slope * t[i]);
            rss += r * r;
            stt += (t[i] - tm) * (t[i] - tm);
        }
        const double textbook = std::sqrt(rss / (static_cast<double>(c.n) - 2) / stt);
        // The textbook error is the floor (negative correlation can fall below it).
        EXPECT_NEAR(s.slopeStdError, std::max(expected, textbook), 1e-9 * expected);
        // The error rises strictly above the textbook floor only for positive correlation. For
        // zero or negative correlation, the floor is what is reported.
        EXPECT_EQ(s.slopeStdError > textbook * (1 + 1e-9), c.ar > 0)
            << s.slopeStdError << " " << textbook;
    }
}

// Two-sided 95 % points of Student's t by degrees of freedom, to the table's three decimals; a
// million degrees of freedom gives the normal value 1.960.
TEST(VodStudentT, MatchesTheTable) {
    const std::pair<double, double> table[] = {{1, 12.706}, {2, 4.303},  {3, 3.182},  {5, 2.571},
                                               {10, 2.228}, {30, 2.042}, {1e6, 1.960}};
    for (const auto& [df, value] : table) {
        SCOPED_TRACE(df);
        EXPECT_NEAR(VodStatistics::studentT975(df), value, 0.002);
    }
}

// twoPointBound takes the time, distance and converter step at each end. The bound is the VOD
// times the sum of the two steps over the distance: 6500 × 0.02 / 13 = 10, 6500 × 0.15 / 13 = 75
// and 6500 × 0.12 / 13 = 60 m/s.
TEST(VodTwoPointBound, OneConverterStepAtEachEnd) {
    struct Case {
        const char* name;
        double step1, step2;
        double bound;
        bool warning;
    };
    // (10 ms, 20 m) to (12 ms, 33 m): 6500 m/s over 13 m.
    const Case cases[] = {{"fine steps", 0.01, 0.01, 10, false},
                          {"coarse steps", 0.1, 0.05, 75, true},
                          {"just under 1 %", 0.06, 0.06, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = VodStatistics::twoPointBound(10, 20, c.step1, 12, 33, c.step2);
        ASSERT_TRUE(b.ok);
        EXPECT_NEAR(b.vod, 6500, 1e-9);
        EXPECT_NEAR(b.bound, c.bound, 1e-9);
        EXPECT_NEAR(b.relative, c.bound / 6500, 1e-12);
        // 60 / 6500 ≈ 0.92 % gives no warning, while 75 / 6500 ≈ 1.15 % does.
        EXPECT_EQ(b.warning, c.warning);
        // twoPointWarning returns text exactly when the bound carries a warning.
        EXPECT_EQ(VodStatistics::twoPointWarning(b).empty(), !c.warning);
    }
    // Equal times or equal distances give no VOD, so the bound is refused.
    EXPECT_FALSE(VodStatistics::twoPointBound(10, 20, 0.1, 10, 33, 0.1).ok);
    EXPECT_FALSE(VodStatistics::twoPointBound(10, 20, 0.1, 12, 20, 0.1).ok);
}

// The step at a sample is the larger gap to its neighbours in the table. Sample 1 sees gaps of 1
// and 2 and gives 2, sample 3 has only the gap of 3 on its left, and samples outside the table
// give 0.
TEST(VodTwoPointBound, ConverterStepIsTheLargerNeighbourStep) {
    const std::vector<double> table{0, 1, 3, 6};
    const std::pair<long, double> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {-1, 0}, {4, 0}};
    for (const auto& [sample, step] : cases) {
        SCOPED_TRACE(sample);
        EXPECT_DOUBLE_EQ(VodStatistics::converterStep(table, sample), step);
    }
}

// steadiness fits a quadratic in time, and the VOD is its derivative b + 2ct, running from b to b
// + 2c over [0, 1] ms. The change is quoted against the middle value b + c: speeding up gives 2 ×
// 0.5 / 5.5 ≈ 18.2 %, slowing gives −1.2 / 5.4 ≈ −22.2 %, and the slight case gives only −0.33 %,
// which must still count as steady.
TEST(VodSteadiness, QuadraticTermGivesTheVerdictAndItsFigure) {
    struct Case {
        const char* name;
        double b, c; // d = b·t + c·t², t in ms over [0, 1]
        VodStatistics::Trend trend;
    };
    const Case cases[] = {{"straight", 6.0, 0.0, VodStatistics::Trend::Steady},
                          {"speeding up", 5.0, 0.5, VodStatistics::Trend::Accelerating},
                          {"slowing", 6.0, -0.6, VodStatistics::Trend::Decaying},
                          {"slight", 6.0, -0.01, VodStatistics::Trend::Steady}};
    const std::size_t n = 1001;
    const auto t = times(n, 0, 0.001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i) {
            // A converter step of 0.5 mm keeps the noise honest.
            y[i] = std::round((c.b * t[i] + c.c * t[i] * t[i]) / 0.0005) * 0.0005;
        }
        const auto s = VodStatistics::steadiness(t.data(), y.data(), n);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.trend, c.trend);
        // VOD b at the start, b + 2c at the end, b + c at the middle.
        EXPECT_NEAR(s.vodStart, c.b * 1000, 5);
        EXPECT_NEAR(s.vodEnd, (c.b + 2 * c.c) * 1000, 5);
        EXPECT_NEAR(s.changePercent, 2 * c.c / (c.b + c.c) * 100, 0.1);
        // The interval of the change must contain the change itself.
        EXPECT_LE(s.changeLow, s.changePercent);
        EXPECT_GE(s.changeHigh, s.changePercent);
        EXPECT_NE(VodStatistics::steadinessText(s).find(VodStatistics::trendText(c.trend)),
                  std::string::npos);
    }
}

} // namespace
