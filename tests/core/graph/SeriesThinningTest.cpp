/*
 * Checks SeriesThinning's min/max reduction against a plain reference. minMax pulls values from a
 * block callback that also fills a keep mask. It groups the kept points into buckets sized from
 * the point limit and writes each bucket's low and high in location order into 1-based x and y
 * arrays. It returns the count, whether it thinned, and the extremes. Gap entries in the mask
 * become break markers, and minMaxWords, reading raw words through a wordTable ordering, must give
 * exactly the arrays minMax gives over the looked-up values.
 */
#include "core/graph/SeriesThinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Location and value are compared exactly, so picking the wrong one of two tied values fails as
// well.
struct Point {
    long loc;
    double value;
    bool operator==(const Point& o) const { return loc == o.loc && value == o.value; }
};

// Values by location (index 0 = location `first`), a location left out where `out` is set.
struct Locations {
    long first = 1;
    std::vector<double> values;
    // Empty means no location is left out; otherwise out parallels values.
    std::vector<bool> out;
};

// The value source over Locations; `alwaysMask` makes it report through the keep mask even
// in blocks where none is left out.
auto sourceOf(const Locations& run, bool alwaysMask = false) {
    // Captures run by reference, so the run must outlive the callback. Each call fills n values
    // starting at location loc, indexed by loc - first, with a keep mask of 0 for left-out
    // locations. It returns true only when the mask holds a 0 or alwaysMask is set.
    return [&run, alwaysMask](long loc, long n, double* v, std::uint8_t* keep) {
        bool any = false;
        for (long k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(loc - run.first + k);
            v[k] = run.values[i];
            const bool left = !run.out.empty() && run.out[i];
            keep[k] = left ? 0 : 1;
            any = any || left;
        }
        return any || alwaysMask;
    };
}

std::vector<Point> thinned(const Locations& run, long limit, SeriesThinning::Result& r,
                           bool alwaysMask = false) {
    SeriesThinning::Request q;
    q.first = run.first;
    q.last = run.first + static_cast<long>(run.values.size()) - 1;
    q.pointLimit = limit;
    q.t0 = 0;
    q.dt = 1; // x is the location itself
    // Three stale values in each, so the size checks catch output that keeps or appends to old
    // contents instead of holding count + 1 entries.
    std::vector<double> x{7, 7, 7}, y{7, 7, 7};
    r = SeriesThinning::minMax(q, sourceOf(run, alwaysMask), x, y);
    EXPECT_EQ(x.size(), static_cast<std::size_t>(r.count) + 1);
    EXPECT_EQ(y.size(), static_cast<std::size_t>(r.count) + 1);
    std::vector<Point> points;
    // Index 0 is unused; output points run from 1 to count.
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
    // The bucket size counts every location, left-out ones included, but buckets are filled with
    // kept points only: 12 locations with limit 6 give 2 × 12 / 6 + 1 = 5. Without thinning the
    // size is 2, and a bucket of 2 always yields both its points, so every kept point survives.
    const long bucket = limit > 0 && count >= limit ? 2 * count / limit + 1 : 2;
    std::vector<Point> kept;
    for (std::size_t i = 0; i < run.values.size(); ++i) {
        if (run.out.empty() || !run.out[i]) {
            kept.push_back({run.first + static_cast<long>(i), run.values[i]});
        }
    }
    std::vector<Point> out;
    for (std::size_t b = 0; b < kept.size(); b += static_cast<std::size_t>(bucket)) {
        const std::size_t e = std::min(kept.size(), b + static_cast<std::size_t>(bucket));
        std::size_t lo = b, hi = b;
        // Strict comparisons keep the first location of a tied minimum or maximum.
        for (std::size_t k = b; k < e; ++k) {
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

// In the flat row, 7 locations with limit 7 give buckets of 3: {4,4,4} yields locations 1 and 3,
// {4,4,1} its high at 4 before its low at 6, and the lone 2 at location 7.
TEST(SeriesThinning, Cases) {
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
    // Each row must match both its listed points and reference, with extremes taken from the
    // output, or all 0 when nothing is output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesThinning::Result r;
        const auto points = thinned(c.run, c.limit, r);
        EXPECT_EQ(points, c.expected);
        EXPECT_EQ(r.thinned, c.thinned);
        EXPECT_EQ(points, reference(c.run, c.limit));
        if (c.expected.empty()) {
            EXPECT_EQ(r.xmin, 0);
            EXPECT_EQ(r.ymax, 0);
        } else {
            // With t0 0 and dt 1 each output x is its location, so xmin and xmax are the first and
            // last output locations.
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

// Samples that have no value (never received) break the series: a gap marker at the first
// and the last location of each run of them, never a line across, and no part in the extremes.
TEST(SeriesThinning, GapsBreakTheSeriesAndCountInNoExtreme) {
    constexpr double mark = SeriesThinning::GapMarker;
    const struct {
        const char* name;
        long count, limit;
        std::vector<std::pair<long, long>> gaps; // locations, inclusive
        long removed;                            // a left-out location, or 0
    } cases[] = {
        {"one gap, every point kept", 100, 0, {{30, 49}}, 60},
        {"gaps at both ends", 100, 0, {{1, 10}, {95, 100}}, 0},
        {"a gap of one location", 20, 0, {{7, 7}}, 8},
        {"everything a gap", 50, 0, {{1, 50}}, 0},
        {"many gaps in a thinned run", 100000, 500, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<long, long>> gaps = c.gaps;
        if (gaps.empty()) {
            // For the generated row, gaps of 41 locations start at 777 and repeat every 2501
            // locations while they end before count.
            for (long at = 777; at + 40 < c.count; at += 2501) {
                gaps.push_back({at, at + 40});
            }
        }
        // kind is indexed by location with index 0 unused: 1 keeps a location, Gap marks a
        // never-received sample, and 0 leaves one location out.
        std::vector<std::uint8_t> kind(static_cast<std::size_t>(c.count) + 1, 1);
        for (const auto& g : gaps) {
            std::fill(kind.begin() + g.first, kind.begin() + g.second + 1, SeriesThinning::Gap);
        }
        if (c.removed > 0) {
            kind[static_cast<std::size_t>(c.removed)] = 0;
        }
        const auto value = [](long loc) { return std::fmod(static_cast<double>(loc) * 7.3, 50); };
        // Fields in order: first, last, pointLimit, t0, dt.
        SeriesThinning::Request q{1, c.count, c.limit, 0, 1};
        q.gaps = static_cast<long>(gaps.size());
        std::vector<double> x, y;
        const auto r = SeriesThinning::minMax(
            q,
            [&](long loc, long n, double* v, std::uint8_t* keep) {
                for (long k = 0; k < n; ++k) {
                    v[k] = value(loc + k);
                    keep[k] = kind[static_cast<std::size_t>(loc + k)];
                }
                return true;
            },
            x, y);
        ASSERT_EQ(x.size(), static_cast<std::size_t>(r.count) + 1);
        // The output may exceed the limit (or the count when unthinned) plus one by at most 4
        // points per gap.
        EXPECT_LE(r.count, (c.limit > 0 ? c.limit : c.count) + 1 + 4 * q.gaps);
        // Markers exactly at each gap's ends; every other point a kept location with its value.
        std::vector<long> markers;
        double lo = 1e300, hi = -1e300;
        for (long k = 1; k <= r.count; ++k) {
            const long loc = static_cast<long>(x[static_cast<std::size_t>(k)]);
            const double v = y[static_cast<std::size_t>(k)];
            // A marker skips the value checks; its x is the gap end it marks.
            if (v == mark) {
                markers.push_back(loc);
                continue;
            }
            // Every other point must be a kept location carrying its own value, never a gap or the
            // left-out location.
            EXPECT_EQ(kind[static_cast<std::size_t>(loc)], 1) << "location " << loc;
            EXPECT_EQ(v, value(loc));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // No line across a gap: a marker lies between any two points a gap separates.
            if (k > 1 && y[static_cast<std::size_t>(k - 1)] != mark) {
                const long before = static_cast<long>(x[static_cast<std::size_t>(k - 1)]);
                // Checks every location from the previous point to this one, both ends included.
                for (long l = before; l <= loc; ++l) {
                    EXPECT_NE(kind[static_cast<std::size_t>(l)], SeriesThinning::Gap)
                        << "a line from " << before << " to " << loc << " crosses a gap";
                }
            }
        }
        // One marker for each end of each gap, in order; a one-location gap gives a single marker.
        std::vector<long> expected;
        for (const auto& g : gaps) {
            expected.push_back(g.first);
            if (g.second != g.first) {
                expected.push_back(g.second);
            }
        }
        EXPECT_EQ(markers, expected);
        // lo stays above hi when no value was kept, and the extremes are then expected to be 0.
        const bool anyValue = lo <= hi;
        EXPECT_EQ(r.ymin, anyValue ? lo : 0);
        EXPECT_EQ(r.ymax, anyValue ? hi : 0);
        // xmin is the first output x, even when that is a marker.
        EXPECT_EQ(r.xmin, x[1]);
    }
}

TEST(SeriesThinning, TimesOfLocations) {
    Locations run{101, {1, 2, 3}, {}};
    // With first 101, t0 -0.25 and dt 0.001, each x is t0 + location × dt, so location 101 gives
    // -0.25 + 0.101, not a value based on the run index.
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
    // A fixed seed makes every run draw the same values and drops.
    std::mt19937 random(42);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Locations run;
        run.first = 1;
        std::uniform_int_distribution<int> level(0, 4095);
        std::bernoulli_distribution drop(c.leftOut);
        for (long i = 0; i < c.locations; ++i) {
            // Steps and repeats, so that flat buckets and ties occur.
            run.values.push_back(static_cast<double>(level(random) / 64));
            run.out.push_back(drop(random));
        }
        SeriesThinning::Result r;
        const auto points = thinned(run, c.limit, r, c.alwaysMask);
        EXPECT_EQ(points, reference(run, c.limit));
        // Thinning never yields more than the limit plus one point.
        EXPECT_LE(r.count, c.limit + 1);
    }
}

// Thinning on the raw words must give the very series that thinning their looked-up values
// gives: for rising, falling and unordered tables with flat runs, words with their flag bits set
// or beyond the table, interleaved channels, and buckets from two words to thousands.
TEST(SeriesThinning, WordsGiveTheSeriesOfTheirValues) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(0, 1);
    // Builds a table rising by random steps, with about 1 entry in 5 repeating the previous value;
    // unordered steps may be negative, and falling reverses a rising table.
    const auto tableOf = [&](const char* shape, std::size_t size) {
        std::vector<double> t(size);
        double v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (i == 0 || uniform(random) > 0.2) { // flat runs where the value stays
                v += std::string(shape) == "unordered" ? uniform(random) - 0.5 : uniform(random);
            }
            t[i] = v;
        }
        if (std::string(shape) == "falling") {
            std::reverse(t.begin(), t.end());
        }
        return t;
    };
    const struct {
        const char* shape;
        std::size_t tableSize;
        std::size_t stride;
        int wordRange; // words drawn below this, flag bits added to some
        long locations;
        long limit;
    } cases[] = {
        {"rising", 4096, 1, 4200, 1048575, 130384},
        {"falling", 4096, 1, 4096, 200001, 65192},
        {"falling", 4096, 1, 300, 100000, 6000}, // narrow band: many flat buckets
        {"rising", 4096, 1, 4096, 5000, 300},    // buckets of 34
        {"falling", 4096, 1, 4096, 20000, 2000}, // buckets of 21
        {"rising", 4096, 1, 4096, 3000, 2000},   // buckets of 4
        {"falling", 4096, 1, 4096, 50000, 40},   // buckets of 2,501
        {"unordered", 4096, 1, 4096, 100000, 6000},
        {"rising", 4096, 3, 4096, 100000, 6000},   // one channel of three
        {"falling", 20000, 1, 16384, 70000, 6000}, // a table longer than the words reach
        {"rising", 4096, 1, 4096, 1000, 6000},     // not thinned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.locations) + "/" +
                     std::to_string(c.limit) + " stride " + std::to_string(c.stride));
        const std::vector<double> table = tableOf(c.shape, c.tableSize);
        // wordTable must give an order for every shape here and report direction 1 for rising, -1
        // for falling and 0 for unordered.
        const SeriesThinning::WordTable order = SeriesThinning::wordTable(table);
        ASSERT_FALSE(order.order.empty());
        EXPECT_EQ(order.direction, std::string(c.shape) == "rising"    ? 1
                                   : std::string(c.shape) == "falling" ? -1
                                                                       : 0);
        std::vector<std::uint16_t> raw(static_cast<std::size_t>(c.locations) * c.stride);
        std::uniform_int_distribution<int> word(0, c.wordRange - 1);
        std::uniform_int_distribution<int> flags(0, 7);
        for (auto& w : raw) {
            // About one word in eight gets both top flag bits (0xC000) added to a value drawn
            // below wordRange.
            w = static_cast<std::uint16_t>(word(random) | (flags(random) == 0 ? 0xC000 : 0));
        }
        // The reference masks off the flag bits and clamps indexes past the table, or past 0x3FFF,
        // to the last usable entry, so words beyond a 4096-entry table read its last value.
        const std::size_t top = std::min<std::size_t>(table.size() - 1, 0x3FFF);
        Locations run;
        run.first = 11;
        for (long i = 0; i < c.locations; ++i) {
            // Only every stride-th word belongs to this channel; the words between must not affect
            // either result.
            const std::size_t w = raw[static_cast<std::size_t>(i) * c.stride] & 0x3FFFu;
            run.values.push_back(table[std::min(w, top)]);
        }
        SeriesThinning::Request q;
        q.first = run.first;
        q.last = run.first + c.locations - 1;
        q.pointLimit = c.limit;
        q.dt = 1;
        SeriesThinning::Words words;
        // words.first points at the word for location q.first (11), not for location 1.
        words.first = raw.data();
        words.stride = c.stride;
        words.order = &order;
        words.table = table.data();
        std::vector<double> x, y, xv, yv;
        const auto r = SeriesThinning::minMaxWords(q, words, x, y);
        const auto rv = SeriesThinning::minMax(q, sourceOf(run), xv, yv);
        EXPECT_EQ(x, xv);
        EXPECT_EQ(y, yv);
        EXPECT_EQ(r.count, rv.count);
        EXPECT_EQ(r.thinned, rv.thinned);
        EXPECT_EQ(r.ymin, rv.ymin);
        EXPECT_EQ(r.ymax, rv.ymax);
        EXPECT_EQ(r.xmin, rv.xmin);
        EXPECT_EQ(r.xmax, rv.xmax);
    }
}

// An empty table, or one holding NaN, gives no order. For {2, 2, -0, 0}, -0 and 0 compare equal,
// so the table counts as falling, equal values share a rank, and lower values rank lower. Ranks
// for words past the table, up to 0x3FFF, repeat the last entry's rank, matching the clamp the
// words test applies.
TEST(SeriesThinning, NoWordOrderForTablesWithoutOne) {
    EXPECT_TRUE(SeriesThinning::wordTable({}).order.empty());
    EXPECT_TRUE(SeriesThinning::wordTable({1.0, std::nan(""), 3.0}).order.empty());
    const auto flat = SeriesThinning::wordTable({2.0, 2.0, -0.0, 0.0});
    EXPECT_EQ(flat.direction, -1);
    EXPECT_EQ(flat.order[0], flat.order[1]);
    EXPECT_EQ(flat.order[2], flat.order[3]);
    EXPECT_EQ(flat.order[0x3FFF], flat.order[3]);
    EXPECT_LT(flat.order[3], flat.order[0]);
}

} // namespace
