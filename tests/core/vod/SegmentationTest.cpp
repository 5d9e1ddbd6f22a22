/*
 * Checks the segmentation routines against independent references. LineCosts, built over samples
 * from `from` to n with a skip mask and indexed locally from 0, must give the same residual sum of
 * squares and slope as a direct two-pass least-squares fit. partition must return cuts that start
 * at 0, end at n and respect a minimum line length. directCost recomputes each line's cost on its
 * own, twoSlopes builds noisy kinked series, and bruteForce enumerates every cut set of short
 * series, so partition's total can be checked against the true optimum.
 */
#include "core/vod/Segmentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Segmentation::LineCosts;
using Segmentation::partition;

// A line with fewer than three used samples costs exactly this, so tests compare against it with
// EXPECT_EQ.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Residual sum of squares of the least-squares line over samples a..b-1 not skipped, computed
// directly (two passes around the means); +inf with fewer than 3 used.
double directCost(const std::vector<double>& t, const std::vector<double>& y,
                  const std::vector<unsigned char>& skip, std::size_t a, std::size_t b) {
    double w = 0, mt = 0, my = 0;
    for (std::size_t i = a; i < b; ++i) {
        if (!skip[i]) {
            w += 1;
            mt += t[i];
            my += y[i];
        }
    }
    if (w < 3) {
        return kInf;
    }
    mt /= w;
    my /= w;
    double stt = 0, sty = 0, syy = 0;
    for (std::size_t i = a; i < b; ++i) {
        if (!skip[i]) {
            stt += (t[i] - mt) * (t[i] - mt);
            sty += (t[i] - mt) * (y[i] - my);
            syy += (y[i] - my) * (y[i] - my);
        }
    }
    // The residual after removing the best slope; for (0,0),(1,1),(2,2) stt=2, sty=2, syy=2 gives
    // 2-4/2=0. If every used t is equal, stt is 0 and the whole spread of y is left.
    return stt > 0 ? syy - sty * sty / stt : syy;
}

// Two lines meeting at sample `knee` (slopes per ms), at 1 MHz, with a little noise.
std::vector<double> twoSlopes(std::size_t n, std::size_t knee, double slopeA, double slopeB,
                              double noise, std::vector<double>& t) {
    // A fixed seed keeps the noise, and so the expected cuts, the same on every run.
    std::mt19937 rng(7);
    std::normal_distribution<double> gauss(0, noise);
    t.resize(n);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = 0.001 * static_cast<double>(i);
        const double kneeT = 0.001 * static_cast<double>(knee);
        // After the knee, y carries on from the value reached at kneeT, so the two lines meet
        // there with no jump.
        y[i] = (i < knee ? slopeA * t[i] : slopeA * kneeT + slopeB * (t[i] - kneeT)) + gauss(rng);
    }
    return y;
}

TEST(LineCosts, MatchTheDirectLeastSquaresAndLeaveSkippedSamplesOut) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    const std::size_t n = 40;
    std::vector<double> t(n), y(n);
    std::vector<unsigned char> skip(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = 100 + 0.004 * static_cast<double>(i);
        y[i] = 2.5 + 6.1 * (t[i] - 100) + 0.01 * u(rng);
    }
    skip[10] = 1;
    y[10] = 1e6; // a spike: it must not count anywhere
    const std::size_t from = 5;
    const LineCosts costs(t.data(), y.data(), skip, from, n);
    // Ranges are local to `from`: {0,35} spans samples 5..39 and {2,9} spans 7..15, and both hold
    // the skipped sample 10, while {5,9} starts on it.
    for (const auto& [a, b] : {std::pair<std::size_t, std::size_t>{0, 35}, {2, 9}, {5, 9}}) {
        SCOPED_TRACE(std::to_string(a) + ".." + std::to_string(b));
        const double expected = directCost(t, y, skip, from + a, from + b);
        ASSERT_TRUE(std::isfinite(expected));
        EXPECT_NEAR(costs.cost(a, b), expected, 1e-12);
        const LineCosts::Line l = costs.line(a, b);
        EXPECT_TRUE(l.ok);
        EXPECT_NEAR(l.slope, 6.1, 0.5);
        EXPECT_NEAR(l.rss, expected, 1e-12);
    }
    // Local samples 4..6 are samples 9, 10 (skipped) and 11: two used, too few for a cost.
    EXPECT_EQ(costs.cost(4, 7), kInf);
    // Local 0..1 holds only two samples.
    EXPECT_EQ(costs.cost(0, 2), kInf);
    // A single sample gives no line.
    EXPECT_FALSE(costs.line(3, 4).ok);
}

TEST(LineCosts, ExactLineCostsNothingAndGivesItsSlopeAndMean) {
    std::vector<double> t(1000), y(1000);
    const std::vector<unsigned char> skip(1000, 0);
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = 3 + 0.001 * static_cast<double>(i); // a million samples a second, from 3 ms
        y[i] = 1.25 + 6.1 * static_cast<double>(i) * 0.001;
    }
    const LineCosts costs(t.data(), y.data(), skip, 0, t.size());
    EXPECT_NEAR(costs.cost(0, 1000), 0, 1e-12);
    const LineCosts::Line l = costs.line(100, 200);
    EXPECT_NEAR(l.slope, 6.1, 1e-9);
    // The line covers samples 100..199, whose mean index is 149.5, so meanT = 3 + 0.001*149.5.
    EXPECT_NEAR(l.meanT, 3 + 0.1495, 1e-12);
    // at evaluates the fitted line at a time: t = 3.5 is sample 500, half a millisecond past the
    // first sample.
    EXPECT_NEAR(l.at(3.5), 1.25 + 6.1 * 0.5, 1e-9);
}

TEST(Partition, SplitsTwoSlopesAtTheKneeAndLeavesOneSlopeWhole) {
    struct Case {
        const char* name;
        double slopeB;
        std::vector<std::size_t> cuts;
    };
    const std::size_t n = 400, knee = 250;
    const double noise = 0.001;
    for (const Case& c :
         {Case{"6100 then 3800 m/s", 3.8, {0, knee, n}}, Case{"6100 then flat", 0, {0, knee, n}},
          Case{"one slope of 6100 m/s", 6.1, {0, n}}}) {
        SCOPED_TRACE(c.name);
        std::vector<double> t;
        const std::vector<double> y = twoSlopes(n, knee, 6.1, c.slopeB, noise, t);
        const std::vector<unsigned char> skip(n, 0);
        const LineCosts costs(t.data(), y.data(), skip, 0, n);
        // The penalty is proportional to noise variance times log n, so an extra line pays only
        // when it lowers the residual by more than this.
        const double penalty = 5 * noise * noise * std::log(static_cast<double>(n));
        const std::vector<std::size_t> cuts = partition(costs, n, penalty);
        ASSERT_EQ(cuts.size(), c.cuts.size());
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            // The knee's sample itself lies on both lines: either side of it is exact.
            EXPECT_NEAR(static_cast<double>(cuts[k]), static_cast<double>(c.cuts[k]), 1) << k;
        }
    }
}

TEST(Partition, NoLineShorterThanTheMinimumEvenWhereAShortOneWouldFitBetter) {
    // Flat, a jump of three samples, flat again: the best lines would cut the three out.
    const std::size_t n = 30;
    std::vector<double> t(n), y(n, 0);
    const std::vector<unsigned char> skip(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = static_cast<double>(i);
        // Samples 12, 13 and 14 sit at 5, so a three-sample line over them fits exactly.
        y[i] = i >= 12 && i < 15 ? 5 : 0;
    }
    const LineCosts costs(t.data(), y.data(), skip, 0, n);
    for (const std::size_t minSegment : {std::size_t{3}, std::size_t{5}, std::size_t{8}}) {
        SCOPED_TRACE("minimum " + std::to_string(minSegment));
        const std::vector<std::size_t> cuts = partition(costs, n, 0.01, minSegment);
        ASSERT_GE(cuts.size(), 2u);
        EXPECT_EQ(cuts.front(), 0u);
        EXPECT_EQ(cuts.back(), n);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            EXPECT_GE(cuts[k + 1] - cuts[k], minSegment) << "line " << k;
        }
        if (minSegment == 3) {
            // At minimum 3 the three flat lines cost nothing but three penalties of 0.01, far
            // below the residual of a single line. Larger minimums cannot isolate the jump.
            EXPECT_EQ(cuts, (std::vector<std::size_t>{0, 12, 15, n}));
        }
    }
    // Even with no line possible, partition still returns the whole span as one piece.
    EXPECT_EQ(partition(costs, 2, 0.01), (std::vector<std::size_t>{0, 2}))
        << "too short for any line";
}

// The least total cost over every set of cuts, by enumeration; its cuts in `best`.
double bruteForce(const std::vector<double>& t, const std::vector<double>& y,
                  const std::vector<unsigned char>& skip, double penalty, std::size_t minSegment,
                  std::vector<std::size_t>& best) {
    const std::size_t n = t.size();
    double bestTotal = kInf;
    // Each of the n-1 interior positions is a cut or not; with n at most 14 that is 8192 masks.
    for (unsigned long mask = 0; mask < (1ul << (n - 1)); ++mask) {
        std::vector<std::size_t> cuts{0};
        for (std::size_t i = 1; i < n; ++i) {
            if (mask & (1ul << (i - 1))) {
                cuts.push_back(i);
            }
        }
        cuts.push_back(n);
        double total = 0;
        // Once a line is shorter than the minimum or has under three used samples, the cut set is
        // infeasible and the loop stops.
        for (std::size_t k = 0; k + 1 < cuts.size() && total < kInf; ++k) {
            total = cuts[k + 1] - cuts[k] < minSegment
                        ? kInf
                        : total + directCost(t, y, skip, cuts[k], cuts[k + 1]) + penalty;
        }
        if (total < bestTotal) {
            bestTotal = total;
            best = cuts;
        }
    }
    return bestTotal;
}

TEST(Partition, FindsTheOptimumThatEnumerationFinds) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    int split = 0;
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // minSegment below is 3 or 4.
        const std::size_t n = 6 + static_cast<std::size_t>(u(rng) * 9); // 6..14
        const std::size_t minSegment = 3 + static_cast<std::size_t>(u(rng) * 2);
        std::vector<double> t(n), y(n);
        std::vector<unsigned char> skip(n, 0);
        double level = 0, slope = u(rng);
        for (std::size_t i = 0; i < n; ++i) {
            // Each sample has a one-in-five chance of a new slope, so the series usually bends
            // several times.
            if (u(rng) < 0.2) {
                slope = 3 * u(rng) - 1;
            }
            t[i] = static_cast<double>(i) + 0.5 * u(rng);
            level += slope;
            y[i] = level + 0.2 * u(rng);
            // Roughly one sample in ten is skipped, which can leave some lines with too few used
            // samples.
            skip[i] = u(rng) < 0.1;
        }
        const double penalty = 0.05 + 0.5 * u(rng);
        std::vector<std::size_t> expected;
        const double optimum = bruteForce(t, y, skip, penalty, minSegment, expected);
        const LineCosts costs(t.data(), y.data(), skip, 0, n);
        const std::vector<std::size_t> cuts = partition(costs, n, penalty, minSegment);
        // With no feasible cut set, partition must fall back to the single span {0, n}.
        if (!(optimum < kInf)) {
            EXPECT_EQ(cuts, (std::vector<std::size_t>{0, n}));
            continue;
        }
        double total = 0;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            total += directCost(t, y, skip, cuts[k], cuts[k + 1]) + penalty;
        }
        // The tolerance is relative so that large optimum costs are compared fairly.
        EXPECT_NEAR(total, optimum, 1e-9 * (1 + optimum));
        EXPECT_EQ(cuts, expected);
        split += cuts.size() > 2;
    }
    // This makes sure the trials exercise partitions with more than one line, not only the trivial
    // whole span.
    EXPECT_GT(split, 50) << "the random series must often need more than one line";
}

} // namespace
