#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// Min-max thinning of a run of locations into a plot series. The locations are cut into buckets
// of equal size (counted in the locations that are kept); each bucket gives its lowest and
// highest value in the order they occur, or its first and last point when every value is the
// same, or its only point. A run shorter than the point limit keeps every point.
namespace SeriesThinning {

// Y of a point that marks a gap (the chart breaks its line there): the removed-point marker.
constexpr double GapMarker = -9999.19;
// keep[k] of a location that has no value at all (a sample never received): it is left out
// and the series breaks there, with a GapMarker point at the first and the last location of
// each such run.
constexpr std::uint8_t Gap = 2;

struct Request {
    long first = 1; // first location of the run
    long last = 0;  // last location of the run, inclusive
    // The run is thinned when it holds at least this many locations; 0 or less never thins.
    long pointLimit = 0;
    // Time of a location: t0 + location * dt.
    double t0 = 0;
    double dt = 1;
    // How many runs of Gap locations the run may hold at most: room is made for their markers.
    long gaps = 0;
};

struct Result {
    long count = 0; // points written at x[1..count], y[1..count]
    bool thinned = false;
    // Extremes of the points written; all 0 when there is none.
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Bucket size for a run of `locations`: 2 when the run is not thinned.
inline bool thins(long locations, long pointLimit) {
    return pointLimit > 0 && locations >= pointLimit;
}
inline long bucketSize(long locations, long pointLimit) {
    return thins(locations, pointLimit) ? (2 * locations) / pointLimit + 1 : 2;
}

// Locations per request to the value source: whole buckets, so that a bucket of a fully kept run
// never straddles two requests.
inline long blockSize(long bucket) {
    constexpr long target = 8192;
    return std::max(bucket, (target / bucket) * bucket);
}

namespace detail {

// The series being written: points at x[1..], y[1..], and the extremes of their values.
class Series {
public:
    Series(double* x, double* y, double t0, double dt) : x_(x), y_(y), t0_(t0), dt_(dt) {}

    void emit(long loc, double v) {
        ++written_;
        x_[written_] = t0_ + static_cast<double>(loc) * dt_;
        y_[written_] = v;
        lowest_ = std::min(lowest_, v);
        highest_ = std::max(highest_, v);
    }

    // A gap marker, which counts in no extreme.
    void emitGap(long loc) {
        ++written_;
        x_[written_] = t0_ + static_cast<double>(loc) * dt_;
        y_[written_] = GapMarker;
    }

    long written() const { return written_; }
    double lowest() const { return lowest_; }
    double highest() const { return highest_; }

private:
    double* x_;
    double* y_;
    double t0_, dt_;
    long written_ = 0;
    double lowest_ = std::numeric_limits<double>::infinity();
    double highest_ = -std::numeric_limits<double>::infinity();
};

// Sizes x and y for the request's series and answers its bucket size, or 0 for an empty run,
// whose series is then complete.
inline long beginSeries(const Request& r, Result& result, std::vector<double>& x,
                        std::vector<double>& y) {
    const long count = r.last - r.first + 1;
    if (count <= 0) {
        x.assign(1, 0.0);
        y.assign(1, 0.0);
        return 0;
    }
    result.thinned = thins(count, r.pointLimit);
    // Each gap may end a bucket early and adds two markers.
    const std::size_t capacity = static_cast<std::size_t>(result.thinned ? r.pointLimit : count) +
                                 1 + 4 * static_cast<std::size_t>(std::max(0L, r.gaps));
    x.resize(capacity + 1);
    y.resize(capacity + 1);
    return bucketSize(count, r.pointLimit);
}

// Trims x and y to the points written and completes the result.
inline void endSeries(const Series& series, Result& result, std::vector<double>& x,
                      std::vector<double>& y) {
    result.count = series.written();
    x.resize(static_cast<std::size_t>(result.count) + 1);
    y.resize(static_cast<std::size_t>(result.count) + 1);
    if (result.count > 0) {
        result.xmin = x[1];
        result.xmax = x[static_cast<std::size_t>(result.count)];
        // Nothing but gap markers: no value to span.
        const bool values = series.lowest() <= series.highest();
        result.ymin = values ? series.lowest() : 0;
        result.ymax = values ? series.highest() : 0;
    }
}

// The bucket being filled, written into the series.
class Buckets {
public:
    Buckets(long bucket, Series& series) : bucket_(bucket), series_(series) {}

    void add(long loc, double v) {
        if (inGap_) {
            endGap();
        }
        if (n_ == 0) {
            firstLoc_ = maxLoc_ = minLoc_ = loc;
            firstV_ = maxV_ = minV_ = v;
        } else {
            if (v > maxV_) {
                maxV_ = v;
                maxLoc_ = loc;
            }
            if (v < minV_) {
                minV_ = v;
                minLoc_ = loc;
            }
        }
        lastLoc_ = loc;
        lastV_ = v;
        if (++n_ == bucket_) {
            flush();
        }
    }

    // Values of every location from loc on, none left out.
    void addRun(long loc, const double* v, long n) {
        if (inGap_) {
            endGap();
        }
        long i = 0;
        for (; i < n && n_ > 0; ++i) {
            add(loc + i, v[i]);
        }
        for (; i + bucket_ <= n; i += bucket_) {
            wholeBucket(loc + i, v + i);
        }
        for (; i < n; ++i) {
            add(loc + i, v[i]);
        }
    }

    // Values of locations loc.., those with keep[k] == 0 left out, those with keep[k] == Gap
    // breaking the series.
    void addKept(long loc, const double* v, const std::uint8_t* keep, long n) {
        for (long i = 0; i < n; ++i) {
            if (keep[i] == Gap) {
                gap(loc + i);
            } else if (keep[i]) {
                add(loc + i, v[i]);
            }
        }
    }

    // The end of the run.
    void finish() {
        if (inGap_) {
            endGap();
        }
        flush();
    }

    void flush() {
        if (n_ == 1) {
            emit(firstLoc_, firstV_);
        } else if (n_ > 1) {
            if (maxLoc_ == minLoc_) { // every value of the bucket is the same
                emit(firstLoc_, firstV_);
                emit(lastLoc_, lastV_);
            } else if (minLoc_ < maxLoc_) {
                emit(minLoc_, minV_);
                emit(maxLoc_, maxV_);
            } else {
                emit(maxLoc_, maxV_);
                emit(minLoc_, minV_);
            }
        }
        n_ = 0;
    }

private:
    // A whole bucket at once: the same answer as adding its values one by one.
    void wholeBucket(long loc, const double* v) {
        double mx = v[0], mn = v[0];
        long imx = 0, imn = 0;
        for (long k = 1; k < bucket_; ++k) {
            const double value = v[k];
            if (value > mx) {
                mx = value;
                imx = k;
            }
            if (value < mn) {
                mn = value;
                imn = k;
            }
        }
        firstLoc_ = loc;
        firstV_ = v[0];
        lastLoc_ = loc + bucket_ - 1;
        lastV_ = v[bucket_ - 1];
        maxLoc_ = loc + imx;
        maxV_ = mx;
        minLoc_ = loc + imn;
        minV_ = mn;
        n_ = bucket_;
        flush();
    }

    void emit(long loc, double v) { series_.emit(loc, v); }

    void gap(long loc) {
        if (!inGap_) {
            flush();
            series_.emitGap(loc);
            inGap_ = true;
            gapFirst_ = loc;
        }
        gapLast_ = loc;
    }
    void endGap() {
        if (gapLast_ != gapFirst_) {
            series_.emitGap(gapLast_);
        }
        inGap_ = false;
    }

    long bucket_;
    Series& series_;
    long n_ = 0;
    bool inGap_ = false;
    long gapFirst_ = 0, gapLast_ = 0;
    long firstLoc_ = 0, lastLoc_ = 0, maxLoc_ = 0, minLoc_ = 0;
    double firstV_ = 0, lastV_ = 0, maxV_ = 0, minV_ = 0;
};

} // namespace detail

// Thins the run into x and y (1-based, index 0 unused; resized here, so that a replot reuses
// their storage). The value source is called with runs of consecutive locations in increasing
// order, each location once:
//     bool values(long firstLocation, long n, double* values, std::uint8_t* keep)
// It writes the value of location firstLocation + k to values[k] for k < n, and answers false
// when every location counts, or sets keep[k] to 1 for a location that counts, 0 for one left
// out and Gap for one without a value, and answers true. Whatever the source throws passes
// through.
template <class ValueSource>
Result minMax(const Request& r, ValueSource&& values, std::vector<double>& x,
              std::vector<double>& y) {
    Result result;
    const long bucket = detail::beginSeries(r, result, x, y);
    if (bucket == 0) {
        return result;
    }
    const long count = r.last - r.first + 1;
    detail::Series series(x.data(), y.data(), r.t0, r.dt);
    detail::Buckets buckets(bucket, series);
    const long block = std::min(blockSize(bucket), count);
    std::vector<double> v(static_cast<std::size_t>(block));
    std::vector<std::uint8_t> keep(static_cast<std::size_t>(block));
    for (long done = 0; done < count; done += block) {
        const long n = std::min(block, count - done);
        const long loc = r.first + done;
        if (values(loc, n, v.data(), keep.data())) {
            buckets.addKept(loc, v.data(), keep.data(), n);
        } else {
            buckets.addRun(loc, v.data(), n);
        }
    }
    buckets.finish();
    detail::endSeries(series, result, x, y);
    return result;
}

// What thinning needs to know of a lookup table to work on the 14-bit sample words themselves; a
// word beyond the table reads as its last entry.
struct WordTable {
    std::size_t top = 0; // last index of the table that a word can reach
    // Keys that order the words as their values order: order[w] < order[v] exactly when
    // value(w) < value(v), equal keys for equal values. Empty when the table is empty or holds a
    // value that is not a number, which has no order.
    std::vector<std::uint16_t> order;
    // 1 for a table that never falls, -1 for one that never rises, 0 otherwise. Equal values
    // then lie in runs of words: flatLo[w] .. flatHi[w] share the value of word w <= top.
    int direction = 0;
    std::vector<std::uint16_t> flatLo, flatHi;
};
WordTable wordTable(const std::vector<double>& table);

// A fully kept run of raw sample words (low 14 bits count), `stride` words apart, whose values
// are table[min(word, top)].
struct Words {
    const std::uint16_t* first = nullptr; // word of location Request::first
    std::size_t stride = 1;
    const WordTable* order = nullptr; // wordTable of the table, with an order
    const double* table = nullptr;
};

// The same series as minMax over the words' values, in one pass over the words.
Result minMaxWords(const Request& r, const Words& words, std::vector<double>& x,
                   std::vector<double>& y);

} // namespace SeriesThinning
