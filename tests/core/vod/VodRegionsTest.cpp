#include "core/vod/VodRegions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using VodRegions::EndKind;
using VodRegions::ShotVerdict;

// A probe trace at 1 MHz: baseline 0 until startMs, then straight pieces of (length m, VOD m/s)
// up to the end of the column, then flat; read through a converter of 1.5 mm steps.
struct Trace {
    std::vector<double> t, y;
    std::vector<double> breakpointsMs;
};

Trace makeTrace(const std::vector<std::pair<double, double>>& pieces, double startMs = 0.2,
                double dtMs = 0.001, std::size_t n = 4000, double step = 0.0015) {
    Trace tr;
    tr.t.resize(n);
    tr.y.resize(n);
    double tEnd = startMs;
    std::vector<double> ends;
    for (const auto& [len, vod] : pieces) {
        tEnd += len / vod * 1000;
        ends.push_back(tEnd);
    }
    tr.breakpointsMs.assign(ends.begin(), ends.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dtMs;
        double d = 0, at = startMs;
        for (const auto& [len, vod] : pieces) {
            const double dur = len / vod * 1000;
            if (t <= at) {
                break;
            }
            d += std::min(t - at, dur) * vod / 1000;
            at += dur;
        }
        tr.t[i] = t;
        tr.y[i] = std::round(d / step) * step;
    }
    return tr;
}

// Two regions after a quiet start at 0.2 ms (vod1 over metres1, then vod2 over metres2, then
// flat), sampled every dtMs, with `depth` taken off the readings from dropFromMs until dropToMs
// and uniform noise of ± noise drawn from mt19937's raw output (the same on every platform),
// read through a converter of 1.5 mm steps.
struct NoisyTwoRegions {
    double vod1, metres1, vod2, metres2;
    double dtMs;
    std::size_t samples;
    double noise;
    double depth = 0, dropFromMs = 0, dropToMs = std::numeric_limits<double>::infinity();
    double depth2 = 0, drop2FromMs = 0; // a second drop, for good

    double kinkMs() const { return 0.2 + metres1 / vod1 * 1000; }

    Trace draw(std::uint32_t seed) const {
        std::mt19937 rng(seed);
        const double t1 = kinkMs(), t2 = t1 + metres2 / vod2 * 1000;
        Trace tr;
        tr.breakpointsMs = {t1};
        for (std::size_t i = 0; i < samples; ++i) {
            const double t = static_cast<double>(i) * dtMs;
            double d = t < 0.2  ? 0
                       : t < t1 ? (t - 0.2) * vod1 / 1000
                       : t < t2 ? metres1 + (t - t1) * vod2 / 1000
                                : metres1 + metres2;
            if (t >= dropFromMs && t < dropToMs) {
                d -= depth;
            }
            if (t >= drop2FromMs) {
                d -= depth2;
            }
            d += noise * (2 * static_cast<double>(rng()) / 4294967296.0 - 1);
            tr.t.push_back(t);
            tr.y.push_back(std::round(d / 0.0015) * 0.0015);
        }
        return tr;
    }

    VodRegions::Result regions(std::uint32_t seed) const {
        const Trace tr = draw(seed);
        VodRegions::Options o;
        o.probeLength = metres1 + metres2;
        o.converterStep = 0.0015;
        return VodRegions::findRegions(tr.t.data(), tr.y.data(), tr.t.size(), o);
    }

    // Of the noise draws 1..draws, those where two regions are found, the first VOD within tol1
    // and the second within tol2 of the truth (an infinite tol2 leaves the second unchecked).
    int vodsRight(std::uint32_t draws, double tol1,
                  double tol2 = std::numeric_limits<double>::infinity()) const {
        int right = 0;
        for (std::uint32_t seed = 1; seed <= draws; ++seed) {
            const auto r = regions(seed);
            right +=
                r.regions.size() == 2 && std::fabs(r.regions[0].stats.vod / vod1 - 1) <= tol1 &&
                        (std::isinf(tol2) || std::fabs(r.regions[1].stats.vod / vod2 - 1) <= tol2)
                    ? 1
                    : 0;
        }
        return right;
    }
};

VodRegions::Result find(const Trace& tr, double probeLength = 0) {
    VodRegions::Options o;
    o.probeLength = probeLength;
    o.distanceUnit = "m";
    return VodRegions::findRegions(tr.t.data(), tr.y.data(), tr.t.size(), o);
}

TEST(VodRegions, KnownBreakpointAndVodsAreFound) {
    const Trace tr = makeTrace({{1.2, 3000}, {2.5, 6500}});
    const auto r = find(tr, 3.7);
    ASSERT_EQ(r.regions.size(), 2u);
    ASSERT_EQ(r.breakpointsMs.size(), 1u);
    EXPECT_NEAR(r.breakpointsMs[0], tr.breakpointsMs[0], 0.002); // within two samples
    EXPECT_NEAR(r.regions[0].stats.vod, 3000, 3000 * 0.002);
    EXPECT_NEAR(r.regions[1].stats.vod, 6500, 6500 * 0.002);
    EXPECT_NEAR(r.regions[0].length, 1.2, 0.01);
    EXPECT_NEAR(r.regions[1].length, 2.5, 0.01);
    for (const auto& g : r.regions) {
        EXPECT_GT(g.stats.rSquared, 0.9999);
        EXPECT_LE(g.stats.vodLow, g.stats.vod);
        EXPECT_GE(g.stats.vodHigh, g.stats.vod);
    }
    EXPECT_TRUE(r.detonation.found);
    EXPECT_NEAR(r.detonation.startMs, 0.2, 0.002);
    EXPECT_NEAR(r.detonation.endDistance, 3.7, 0.005);
    EXPECT_EQ(r.detonation.end, EndKind::ProbeConsumed);
    EXPECT_EQ(r.verdict.kind, ShotVerdict::SteadyDetonation);
}

TEST(VodRegions, PerfectLineIsOneRegionWithItsExactVod) {
    const Trace tr = makeTrace({{5.0, 6100}}, 0.1, 0.001, 3000, 1e-9);
    const auto r = find(tr, 5.0);
    ASSERT_EQ(r.regions.size(), 1u);
    EXPECT_NEAR(r.regions[0].stats.vod, 6100, 0.01);
    EXPECT_NEAR(r.regions[0].length, 5.0, 1e-3);
    EXPECT_EQ(r.regions[0].steadiness.trend, VodStatistics::Trend::Steady);
}

TEST(VodRegions, SpikesAndBackwardStepsDoNotMakeRegions) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, double>> changes; // sample, added distance
        bool fromThereOn;
    };
    const Case cases[] = {
        {"one spike", {{900, 2.5}}, false},
        {"spike to zero and a double spike", {{700, -1.0}, {1500, 3}, {1501, 3}}, false},
        {"backward step of 8 mm for good", {{1200, -0.008}}, true},
        {"backward step of 8 mm and back", {{1200, -0.008}, {1260, 0.008}}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trace tr = makeTrace({{1.5, 4000}, {3.0, 7000}});
        for (const auto& [at, change] : c.changes) {
            const std::size_t end = c.fromThereOn ? tr.y.size() : at + 1;
            for (std::size_t i = at; i < end; ++i) {
                tr.y[i] += change;
            }
        }
        const auto r = find(tr, 4.5);
        ASSERT_EQ(r.regions.size(), 2u);
        EXPECT_NEAR(r.breakpointsMs[0], tr.breakpointsMs[0], 0.003);
        EXPECT_NEAR(r.regions[0].stats.vod, 4000, 4000 * 0.003);
        EXPECT_NEAR(r.regions[1].stats.vod, 7000, 7000 * 0.003);
    }
}

// Without noise, where the front advances about one converter step per sample and the steps
// shrink along the probe, the readings follow the steps for hundreds of samples: the rounding
// error is then a slow swing, not noise, and must not split the line.
TEST(VodRegions, ConverterStepsKeepingPaceWithTheFrontLeaveOneRegion) {
    for (const double vod : {2000.0, 2036.0}) {
        SCOPED_TRACE(vod);
        const double length = 6.0;
        std::vector<double> levels{0}; // converter steps from 2.1 mm down to 1.9 mm
        while (levels.back() < length + 0.01) {
            levels.push_back(levels.back() + 0.0021 - 0.0002 * levels.back() / length);
        }
        Trace tr;
        for (std::size_t i = 0; i < 3600; ++i) {
            const double t = static_cast<double>(i) * 0.001;
            const double d = std::clamp((t - 0.3) * vod / 1000, 0.0, length);
            const auto hi = std::lower_bound(levels.begin(), levels.end(), d);
            const auto lo = hi == levels.begin() ? hi : hi - 1;
            tr.t.push_back(t);
            tr.y.push_back(d - *lo < *hi - d ? *lo : *hi);
        }
        const auto r = find(tr, length);
        ASSERT_EQ(r.regions.size(), 1u);
        EXPECT_NEAR(r.regions[0].stats.vod, vod, vod * 0.001);
        EXPECT_EQ(r.regions[0].backwardSteps, 0);
    }
}

// A drop of the readings too small for a line of its own (for good, or a dip of a few samples)
// inside a short region tilts its line: 7000 m/s for 0.9 m (64 samples at 500 kHz), then
// 6000 m/s, with noise of ±4-6 mm. Twenty noise draws each; before drops were taken out only
// 5-6 of the twenty had both VODs within 0.5 %.
TEST(VodRegions, SmallDropsInsideAShortRegionAreTakenOut) {
    struct Case {
        const char* name;
        double noise;  // uniform, ± this
        double depth;  // of the drop
        double at;     // share of the first region
        double lastMs; // 0: for good
    };
    const Case cases[] = {
        {"9 mm for good, halfway", 0.006, 0.009, 0.5, 0},
        {"a dip of 10 mm, 10 samples, where the partition cuts", 0.004, 0.010, 0.25, 0.02},
        {"a dip of 12 mm, 8 samples", 0.005, 0.012, 0.3, 0.016}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoisyTwoRegions trace{7000, 0.9, 6000, 3.0, 0.002, 600, c.noise};
        trace.depth = c.depth;
        trace.dropFromMs = 0.2 + c.at * (trace.kinkMs() - 0.2);
        if (c.lastMs != 0) {
            trace.dropToMs = trace.dropFromMs + c.lastMs;
        }
        EXPECT_GE(trace.vodsRight(20, 0.005, 0.005), 15);
    }
}

// A dip that the partition cut at its start lasts on into the next piece for longer than a
// quarter of it: 250 kHz, 3100 m/s for 0.6 m (48 samples), then 5200 m/s; a dip of 9.4 mm for
// 9 samples from 45 % of the first region, noise ±4.4 mm (σ 2.5 mm). Sixty noise draws; the
// first VOD within 1 % and the second within 0.5 % in 41 of them (34 when a dip touching a
// piece's start could only be a quarter of the piece long).
TEST(VodRegions, ADipCutAtItsStartIsTakenOutWhole) {
    NoisyTwoRegions trace{3100, 0.6, 5200, 3.0, 0.004, 300, 0.0044};
    trace.depth = 0.0094;
    trace.dropFromMs = 0.2 + 0.45 * (trace.kinkMs() - 0.2);
    trace.dropToMs = trace.dropFromMs + 0.036;
    EXPECT_GE(trace.vodsRight(60, 0.01, 0.005), 38);
}

// A dip a few samples long at 60 % of a 0.9 m region at 3100 m/s (250 kHz, 72 samples), where
// the partition often cuts: until it is out it tilts the slope the region's pieces share, and
// against that slope the piece before it seems to drop at its end. The clearest drop of a region
// is taken out first. Dips of 9 and 12 mm for 7 samples, noise ±3.5 and ±4.4 mm, forty noise
// draws each; the first VOD within 0.5 % in 136 of the 160 (128 when each region's pieces were
// searched in order, the first drop found taken out first).
TEST(VodRegions, TheClearestDropOfARegionIsTakenOutFirst) {
    int right = 0;
    for (const double depth : {0.009, 0.012}) {
        for (const double noise : {0.0035, 0.0044}) {
            NoisyTwoRegions trace{3100, 0.9, 5200, 3.0, 0.004, 300, noise};
            trace.depth = depth;
            trace.dropFromMs = 0.2 + 0.6 * (trace.kinkMs() - 0.2);
            trace.dropToMs = trace.dropFromMs + 0.028;
            right += trace.vodsRight(40, 0.005);
        }
    }
    EXPECT_GE(right, 133);
}

// A backward step for good of one and a half noise deviations in a long region tilts its line by
// about 0.7 %; it is taken out once it explains the readings clearly better than a bend would.
// 1 MHz, 1.5 m at 5000 m/s then 3 m at 6500 m/s, noise ±8 mm (σ 4.6 mm), twenty noise draws;
// without a step no false one may tilt the first region either.
TEST(VodRegions, AShallowStepForGoodInALongRegionIsTakenOut) {
    for (const double depth : {0.007, 0.0}) {
        SCOPED_TRACE(depth);
        NoisyTwoRegions trace{5000, 1.5, 6500, 3.0, 0.001, 1200, 0.008};
        trace.depth = depth;
        trace.dropFromMs = 0.2 + 0.5 * (trace.kinkMs() - 0.2);
        EXPECT_GE(trace.vodsRight(20, 0.004, 0.004), 17);
    }
}

// A shallow step for good in a short piece of a region that a deep step already cut in two: the
// piece's own line takes up much of it by tilting, the slope both pieces share does not.
// 250 kHz, 2.4 m at 5000 m/s then 3 m at 6500 m/s, noise ±8 mm (σ 4.6 mm); a 20 mm step halfway
// through the first region and an 8 mm one at 75 % (missed, it tilts the first VOD by about
// 0.5 %); twenty noise draws (before: 8 of the twenty right), and the same with the deep step
// alone (no false step may tilt it).
TEST(VodRegions, AShallowStepInAPieceOfASplitRegionIsTakenOut) {
    for (const double depth2 : {0.008, 0.0}) {
        SCOPED_TRACE(depth2);
        NoisyTwoRegions trace{5000, 2.4, 6500, 3.0, 0.004, 400, 0.008};
        trace.depth = 0.020;
        trace.dropFromMs = 0.2 + 0.5 * (trace.kinkMs() - 0.2);
        trace.depth2 = depth2;
        trace.drop2FromMs = 0.2 + 0.75 * (trace.kinkMs() - 0.2);
        EXPECT_GE(trace.vodsRight(20, 0.004, 0.004), 15);
    }
}

// A dip of the readings a few samples long right at a kink is cut out by the partition as a
// piece of its own; the kink is where the lines on either side of it meet, not where the dip's
// piece meets its neighbour. 500 kHz, 1.5 m of each VOD, noise of ±3-4 mm, twenty noise draws;
// the breakpoint must lie within 3 samples' travel (before: 2-10 of the twenty).
TEST(VodRegions, ADipAtAKinkLeavesTheBreakpointWhereTheLinesMeet) {
    struct Case {
        const char* name;
        double vod1, vod2, noise;
        double dipFromKinkMs, dipMs; // a dip of 10 mm
    };
    const Case cases[] = {{"just after a kink to a faster line", 2400, 4000, 0.003, 0.003, 0.014},
                          {"across a kink to a slower line", 3850, 3070, 0.004, -0.002, 0.017}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int right = 0;
        NoisyTwoRegions trace{c.vod1, 1.5, c.vod2, 1.5, 0.002, 800, c.noise};
        const double t1 = trace.kinkMs();
        trace.depth = 0.010;
        trace.dropFromMs = t1 + c.dipFromKinkMs;
        trace.dropToMs = t1 + c.dipFromKinkMs + c.dipMs;
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            const auto r = trace.regions(seed);
            const double travel = 3 * 0.002 * std::max(c.vod1, c.vod2) / 1000;
            right += r.regions.size() == 2 &&
                             std::fabs(r.breakpointsMs[0] - t1) * std::max(c.vod1, c.vod2) / 1000 <=
                                 travel
                         ? 1
                         : 0;
        }
        EXPECT_GE(right, 18);
    }
}

TEST(VodRegions, ShotVerdictsFollowTheRegions) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> pieces;
        double probe;
        ShotVerdict verdict;
        EndKind end;
        const char* reasonHas;
    };
    const Case cases[] = {{"rising",
                           {{0.5, 5200}, {3.0, 6100}},
                           3.5,
                           ShotVerdict::SteadyDetonation,
                           EndKind::ProbeConsumed,
                           "within 5 %"},
                          {"decaying",
                           {{1.5, 6500}, {1.0, 5000}, {1.0, 3500}},
                           3.5,
                           ShotVerdict::DecayingDetonation,
                           EndKind::ProbeConsumed,
                           "fell from 6500"},
                          {"stopped short",
                           {{1.0, 5000}, {1.2, 2500}},
                           4.0,
                           ShotVerdict::Failed,
                           EndKind::FlatLine,
                           "fell to zero at 2.200 m of a 4.000 m probe"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = find(makeTrace(c.pieces), c.probe);
        EXPECT_EQ(r.regions.size(), c.pieces.size());
        EXPECT_EQ(r.verdict.kind, c.verdict);
        EXPECT_EQ(r.detonation.end, c.end);
        EXPECT_NE(r.verdict.reason.find(c.reasonHas), std::string::npos) << r.verdict.reason;
    }
}

// Distances so large that no region's VOD is a finite number (an impossible calibration):
// no verdict may rest on such a VOD.
TEST(VodRegions, NoVerdictRestsOnAVodThatIsNotAFiniteNumber) {
    Trace tr = makeTrace({{0.5, 5200}, {3.0, 6100}});
    for (double& y : tr.y) {
        y *= 1e306;
    }
    const auto r = find(tr, 3.5e306);
    ASSERT_FALSE(r.regions.empty());
    for (const auto& g : r.regions) {
        EXPECT_FALSE(g.stats.ok);
    }
    EXPECT_EQ(r.verdict.kind, ShotVerdict::Failed);
    EXPECT_EQ(r.verdict.reason, "no region has a VOD that is a finite number");
}

TEST(VodRegions, OpenCircuitEndsTheDetonation) {
    Trace tr = makeTrace({{3.0, 6000}});
    for (std::size_t i = 0; i < tr.y.size(); ++i) {
        if (tr.t[i] > 0.2 + 0.4) { // the probe opens after 2.4 m
            tr.y[i] = 0;
        }
    }
    const auto r = find(tr, 3.0);
    ASSERT_EQ(r.regions.size(), 1u);
    EXPECT_EQ(r.detonation.end, EndKind::OpenCircuit);
    EXPECT_NEAR(r.detonation.endDistance, 2.4, 0.01);
    EXPECT_NEAR(r.regions[0].stats.vod, 6000, 6000 * 0.003);
    EXPECT_EQ(r.verdict.kind, ShotVerdict::SteadyDetonation);
}

TEST(VodRegions, NothingToFindIsAFailedShot) {
    struct Case {
        const char* name;
        std::vector<double> y;
    };
    std::mt19937 rng(5);
    std::vector<double> noise(500);
    for (double& v : noise) {
        v = std::round(std::normal_distribution<double>(0, 1)(rng)) * 0.0015;
    }
    const Case cases[] = {{"empty", {}}, {"flat", std::vector<double>(300, 0.4)}, {"noise", noise}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> t(c.y.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = static_cast<double>(i) * 0.001;
        }
        const auto r = VodRegions::findRegions(t.data(), c.y.data(), c.y.size());
        EXPECT_FALSE(r.detonation.found);
        EXPECT_TRUE(r.regions.empty());
        EXPECT_EQ(r.verdict.kind, ShotVerdict::Failed);
        EXPECT_NE(r.verdict.reason.find("no detonation"), std::string::npos);
    }
}

} // namespace
