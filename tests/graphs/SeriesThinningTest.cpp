/*
 * Checks min-max thinning of a series read by location through a block value source, which may
 * report left-out locations through a keep mask. minMax fills x and y from index 1, after a
 * placeholder at index 0, and returns the point count, whether it thinned, and the bounds of the
 * points it wrote. Every result is compared with reference(), a plain statement of the rule:
 * buckets of kept points, each giving its minimum and maximum in location order. Hand cases pin
 * the edge cases, and large random runs make buckets straddle the source's blocks.
 */
#include "graphs/SeriesThinning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

// A plotted point as a location and a value. Equality is exact, since thinning only picks values
// and never computes them.
struct Point {
    long loc;
    double value;
    bool operator==(const Point& o) const { return loc == o.loc && value == o.value; }
};

// Values by location (index 0 = location `first`), a location left out where `out` is set.
struct Locations {
    long first = 1;
    std::vector<double> values;
    // An empty vector means no location is left out; otherwise it runs parallel to values.
    std::vector<bool> out;
};

// The value source over Locations; `alwaysMask` makes it report through the keep mask even
// in blocks where none is left out.
auto sourceOf(const Locations& run, bool alwaysMask = false) {
    // Fills n values and keep flags starting at location loc. The lambda holds run by reference,
    // so the Locations must outlive every use of the source.
    return [&run, alwaysMask](long loc, long n, double* v, std::uint8_t* keep) {
        bool any = false;
        for (long k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(loc - run.first + k);
            v[k] = run.values[i];
            const bool left = !run.out.empty() && run.out[i];
            keep[k] = left ? 0 : 1;
            any = any || left;
        }
        // False reports that every location of the block is kept. alwaysMask returns true anyway,
        // so the mask is also read on fully kept blocks.
        return any || alwaysMask;
    };
}

std::vector<Point> thinned(const Locations& run, long limit, SeriesThinning::Result& r,
                           bool alwaysMask = false) {
    SeriesThinning::Request q;
    q.first = run.first;
    // The request covers every location of the run: a run of 5 starting at 10 gives last = 14, and
    // an empty run gives last = first − 1.
    q.last = run.first + static_cast<long>(run.values.size()) - 1;
    q.pointLimit = limit;
    q.t0 = 0;
    q.dt = 1; // x is the location itself
    // x and y are prefilled with 7s, so the size checks below show that minMax replaced their
    // contents rather than appending to them.
    std::vector<double> x{7, 7, 7}, y{7, 7, 7};
    r = SeriesThinning::minMax(q, sourceOf(run, alwaysMask), x, y);
    EXPECT_EQ(x.size(), static_cast<std::size_t>(r.count) + 1);
    EXPECT_EQ(y.size(), static_cast<std::size_t>(r.count) + 1);
    std::vector<Point> points;
    // Points are read from index 1; entry 0 is not compared.
    for (long k = 1; k <= r.count; ++k) {
        points.push_back(
            {static_cast<long>(x[static_cast<std::size_t>(k)]), y[static_cast<std::size_t>(k)]});
    }
    return points;
}

// The rule written plainly: buckets of `bucket` kept points, each giving min and max in
// location order, first and last when flat, or its only point.
std::vector<Point> reference(const Locations& run, long limit) {
    const long count = static_cast<long>(run.values.size());
    // Only a limit that the run reaches causes thinning, with buckets of 2·count/limit + 1 counted
    // over all locations, left out or not. Otherwise buckets hold 2 points, which gives back every
    // kept point: two points are the bucket's min and max, or its first and last when equal.
    const long bucket = limit > 0 && count >= limit ? 2 * count / limit + 1 : 2;
    std::vector<Point> kept;
    for (std::size_t i = 0; i < run.values.size(); ++i) {
        if (run.out.empty() || !run.out[i]) {
            kept.push_back({run.first + static_cast<long>(i), run.values[i]});
        }
    }
    std::vector<Point> out;
    // Buckets are cut from the kept points, so left-out locations take no place in them.
    for (std::size_t b = 0; b < kept.size(); b += static_cast<std::size_t>(bucket)) {
        const std::size_t e = std::min(kept.size(), b + static_cast<std::size_t>(bucket));
        std::size_t lo = b, hi = b;
        for (std::size_t k = b; k < e; ++k) {
            // Strict comparisons keep the first location of a tied minimum or maximum.
            if (kept[k].value < kept[lo].value) {
                lo = k;
            }
            if (kept[k].value > kept[hi].value) {
                hi = k;
            }
        }
        if (e - b == 1) {
            out.push_back(kept[b]);
        } else if (lo == hi) {
            out.push_back(kept[b]);
            out.push_back(kept[e - 1]);
        } else {
            out.push_back(kept[std::min(lo, hi)]);
            out.push_back(kept[std::max(lo, hi)]);
        }
    }
    return out;
}

TEST(SeriesThinning, Cases) {
    // Worked case: the flat bucket case has 7 locations with limit 7, so buckets hold 3. The
    // values 4 4 4 are flat and give locations 1 and 3, 4 4 1 gives its max at 4 and its min at 6,
    // and 2 alone gives 7. The last-bucket case, 7 locations with limit 6, also has buckets of 3,
    // which leaves 7 on its own.
    const struct {
        const char* name;
        Locations run;
        long limit;
        std::vector<Point> expected;
        bool thinned;
    } cases[] = {
        {"short run keeps every point",
         {10, {3, 1, 4, 1, 5}, {}},
         10,
         {{10, 3}, {11, 1}, {12, 4}, {13, 1}, {14, 5}},
         false},
        {"no limit never thins", {1, {2, 2, 2}, {}}, 0, {{1, 2}, {2, 2}, {3, 2}}, false},
        // 12 locations, limit 6: buckets of 2 * 12 / 6 + 1 = 5.
        {"min before max, max before min, a short last bucket",
         {1, {5, 1, 9, 9, 2, 8, 8, 0, 3, 7, 6, 6}, {}},
         6,
         {{2, 1}, {3, 9}, {6, 8}, {8, 0}, {11, 6}, {12, 6}},
         true},
        {"flat bucket gives its first and last point",
         {1, {4, 4, 4, 4, 4, 1, 2}, {}},
         7,
         {{1, 4}, {3, 4}, {4, 4}, {6, 1}, {7, 2}},
         true},
        {"a last bucket of one point",
         {1, {1, 2, 3, 4, 5, 6, 7}, {}},
         6,
         {{1, 1}, {3, 3}, {4, 4}, {6, 6}, {7, 7}},
         true},
        {"left-out locations do not count in a bucket",
         {1, {5, 100, 1, 100, 9, 2, 8}, {false, true, false, true, false, false, false}},
         0,
         {{1, 5}, {3, 1}, {5, 9}, {6, 2}, {7, 8}},
         false},
        {"everything left out", {1, {1, 2, 3}, {true, true, true}}, 0, {}, false},
        {"empty run", {1, {}, {}}, 10, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesThinning::Result r;
        const auto points = thinned(c.run, c.limit, r);
        EXPECT_EQ(points, c.expected);
        EXPECT_EQ(r.thinned, c.thinned);
        EXPECT_EQ(points, reference(c.run, c.limit));
        // With nothing drawn, the bounds are zero.
        if (c.expected.empty()) {
            EXPECT_EQ(r.xmin, 0);
            EXPECT_EQ(r.ymax, 0);
        } else {
            // With dt 1 and t0 0, the x bounds are the first and last drawn locations.
            EXPECT_EQ(r.xmin, c.expected.front().loc);
            EXPECT_EQ(r.xmax, c.expected.back().loc);
            double lo = c.expected[0].value, hi = lo;
            for (const Point& p : c.expected) {
                lo = std::min(lo, p.value);
                hi = std::max(hi, p.value);
            }
            EXPECT_EQ(r.ymin, lo);
            EXPECT_EQ(r.ymax, hi);
        }
    }
}

// x is t0 + location·dt, so location 101 gives −0.25 + 0.101 = −0.149.
TEST(SeriesThinning, TimesOfLocations) {
    Locations run{101, {1, 2, 3}, {}};
    SeriesThinning::Request q{101, 103, 0, -0.25, 0.001};
    std::vector<double> x, y;
    const auto r = SeriesThinning::minMax(q, sourceOf(run), x, y);
    ASSERT_EQ(r.count, 3);
    for (long k = 1; k <= 3; ++k) {
        EXPECT_EQ(x[static_cast<std::size_t>(k)], -0.25 + static_cast<double>(100 + k) * 0.001);
    }
}

// Large runs cross many blocks of the value source; buckets of kept points then straddle
// blocks, and blocks with and without left-out locations alternate.
TEST(SeriesThinning, LargeRunsMatchTheRule) {
    const struct {
        const char* name;
        long locations;
        long limit;
        double leftOut; // share of locations left out
        bool alwaysMask;
    } cases[] = {
        {"channel graph of a million samples", 1048575, 130384, 0, false},
        {"sub-graph zoom", 200001, 65192, 0, false},
        {"every location reported through the mask", 100000, 65192, 0, true},
        {"a few removed points", 300000, 65192, 0.001, false},
        {"many removed points", 50000, 1000, 0.3, false},
        {"unthinned with removed points", 30000, 65192, 0.05, false},
    };
    std::mt19937 random(42);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Locations run;
        run.first = 1;
        // Integer levels 0 to 4095, divided by 64 below, give only 64 distinct values, 0 to 63.
        std::uniform_int_distribution<int> level(0, 4095);
        std::bernoulli_distribution drop(c.leftOut);
        for (long i = 0; i < c.locations; ++i) {
            // Steps and repeats, so that flat buckets and ties occur.
            run.values.push_back(static_cast<double>(level(random) / 64));
            run.out.push_back(drop(random));
        }
        SeriesThinning::Result r;
        // thinned() also checks that the sizes of x and y match the count.
        const auto points = thinned(run, c.limit, r, c.alwaysMask);
        EXPECT_EQ(points, reference(run, c.limit));
        EXPECT_LE(r.count, c.limit + 1);
    }
}

} // namespace
