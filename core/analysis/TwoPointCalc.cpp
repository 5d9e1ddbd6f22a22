/*
 * Runs the two-time calculations over a graph's location values: the least-squares fit, the
 * trapezoidal integral, the average and the raising of dips. forEachValue walks the inclusive
 * location range in chunks of 65536 and calls a callback for each location. The callback can stop
 * the walk by answering false. The fit has a faster path that reads raw converter samples through
 * the graph's table when nothing is removed or moved. Each function leaves its outputs untouched
 * unless it reports success. removeSpikes wraps its moves in one begin/end point edit and cancels
 * the edit on an exception.
 */
#include "core/analysis/TwoPointCalc.h"

#include "core/base/Messages.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/dataset/DataSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

// Walks the values of locations first..last in chunks, calling f(location, value, removed).
template <typename F>
void forEachValue(DataSet& ds, long graphNr, long first, long last, bool useRemoved, bool useMoved,
                  F&& f) {
    // For example, locations 0 to 100000 are read as chunks of 65536 and 34465. An empty or
    // reversed range never calls f.
    constexpr long chunk = 65536;
    const long total = last - first + 1;
    if (total <= 0) {
        return;
    }
    // Both buffers are sized for one chunk and reused for every chunk.
    std::vector<double> values(static_cast<std::size_t>(std::min(chunk, total)));
    std::vector<std::uint8_t> removed(values.size());
    for (long base = first; base <= last; base += chunk) {
        const long n = std::min(chunk, last - base + 1);
        ds.getLocationValues(graphNr, base, n, useRemoved, useMoved, values.data(), removed.data());
        for (long i = 0; i < n; ++i) {
            if (!f(base + i, values[static_cast<std::size_t>(i)],
                   removed[static_cast<std::size_t>(i)] != 0)) {
                // A false from f ends the whole walk, not just the current chunk.
                return;
            }
        }
    }
}

// Running sums of x, y, xy and xx for the least-squares fit.
struct Sums {
    double x, y, xy, xx;
};

// The regression's sums over one run of samples, in location order. A function of its own so
// that the sums stay in registers through the loop.
__attribute__((noinline)) Sums addSamples(Sums s, const std::uint16_t* samples, long count,
                                          long firstLocation, const double* table, std::size_t top,
                                          double dt, double t0) {
    for (long k = 0; k < count; ++k) {
        const std::size_t sample = samples[k];
        // A sample past the table's last index takes the last entry: with 4096 entries, sample
        // 5000 reads entry 4095.
        const double y = table[sample < top ? sample : top];
        // x is the location's time in ms. It is computed per location, not accumulated, so no
        // rounding drifts in.
        const double x = static_cast<double>(firstLocation + k) * dt + t0;
        s.x += x;
        s.y += y;
        s.xy += x * y;
        s.xx += x * x;
    }
    return s;
}

} // namespace

namespace TwoPointCalc {

void getSlopeInterceptAverage(DataSet& ds, bool& success, double t1, double t2, long graphNr,
                              double& average, double& slope, double& intercept, long* samples) {
    // Set false first, so every early return reports failure.
    success = false;
    try {
        const bool hasRemoved = ds.graphHasRemovedPts(graphNr);
        const bool hasMoved = ds.graphHasMovedPts(graphNr);
        const long low = ds.locationOfTime(std::min(t1, t2));
        const long high = ds.locationOfTime(std::max(t1, t2));
        // Both times on one location fail before anything is read.
        if (low == high) {
            return;
        }
        // In ms whatever unit the axis shows, so that the slope gives the VOD.
        const double dt = ds.pointInterval();
        const double t0 = ds.timeOrigin();
        double sx = 0, sy = 0, sxy = 0, sxx = 0;
        long n = 0;
        const std::vector<double>& table = ds.graphTable(graphNr);
        // The fast path maps raw samples through the table and skips the value reads entirely. It
        // needs a non-empty table, since top is size − 1.
        if (!hasRemoved && !hasMoved && !table.empty()) {
            // Every location counts: sums straight from the samples through the table.
            const double* tab = table.data();
            const std::size_t top = table.size() - 1;
            constexpr long chunk = 65536;
            std::vector<std::uint16_t> words(
                static_cast<std::size_t>(std::min(chunk, high - low + 1)));
            double ax = 0, ay = 0, axy = 0, axx = 0;
            for (long base = low; base <= high; base += chunk) {
                const long count = std::min(chunk, high - base + 1);
                ds.copyGraphSamples(graphNr, base, count, words.data());
                // The running sums go into each chunk's call and come back out, carrying the total
                // from chunk to chunk.
                const Sums chunkSums =
                    addSamples({ax, ay, axy, axx}, words.data(), count, base, tab, top, dt, t0);
                ax = chunkSums.x;
                ay = chunkSums.y;
                axy = chunkSums.xy;
                axx = chunkSums.xx;
            }
            sx = ax;
            sy = ay;
            sxy = axy;
            sxx = axx;
            // With nothing removed, every location of the range counts.
            n = high - low + 1;
        } else {
            forEachValue(ds, graphNr, low, high, hasRemoved, hasMoved,
                         [&](long i, double y, bool removed) {
                             // A removed location adds nothing to the sums and does not count
                             // toward n.
                             if (removed) {
                                 return true;
                             }
                             const double x = static_cast<double>(i) * dt + t0;
                             sx += x;
                             sy += y;
                             sxy += x * y;
                             sxx += x * x;
                             ++n;
                             return true;
                         });
        }
        // A time sum of exactly 0 is refused, as when the times are symmetric around 0, and so are
        // fewer than two samples.
        if (sx == 0 || n < 2) {
            return;
        }
        const double dn = static_cast<double>(n);
        // The slope is (Σxy − ΣxΣy/n) / (Σxx − (Σx)²/n). For x = 0, 1, 2 and y = 0, 2, 4 this is
        // (10 − 6) / (5 − 3) = 2, with intercept (6 − 2·3) / 3 = 0 and mean 2.
        const double fitSlope = (sxy - sx * sy / dn) / (sxx - sx * sx / dn);
        const double fitIntercept = (sy - fitSlope * sx) / dn;
        const double mean = sy / dn;
        // A non-finite result fails the call and leaves slope, intercept and average as they were.
        if (!std::isfinite(fitSlope) || !std::isfinite(fitIntercept) || !std::isfinite(mean)) {
            return;
        }
        slope = fitSlope;
        intercept = fitIntercept;
        average = mean;
        if (samples) {
            *samples = n;
        }
        success = true;
    } catch (const std::exception&) {
        // Any exception from the data set only reports failure; no message is shown.
        success = false;
    }
}

void calculateIntegral2pts(DataSet& ds, long graphNr, double t1, double t2, bool stopAtBaseline,
                           double& result, bool& success, double& baselineEndTime) {
    success = false;
    try {
        const double tStart = std::min(t1, t2);
        const long start = ds.locationOfTime(tStart);
        const long end = ds.locationOfTime(std::max(t1, t2));
        // Both times on one location: the message is shown and success stays false.
        if (start == end) {
            Messages::showMessage("Error - no points found in current range. ");
            return;
        }
        const double dt = ds.pointInterval();
        // The end time is given in ms, as the integral itself is.
        const double startMs = tStart * ds.timeMultiplier();
        const bool hasRemoved = ds.graphHasRemovedPts(graphNr);
        const bool hasMoved = ds.graphHasMovedPts(graphNr);
        double sum = 0, previous = 0, left = 0;
        bool seen = false, gapOpen = false, stopped = false, positiveStartMissing = false;
        long gap = 0;
        forEachValue(ds, graphNr, start, end, hasRemoved, hasMoved,
                     [&](long i, double y, bool removed) {
                         if (removed) {
                             if (!gapOpen) {
                                 gapOpen = true;
                                 // The first removed location of a gap remembers the last kept
                                 // value as the gap's left edge, or 0 when no value has been kept
                                 // yet.
                                 left = seen ? previous : 0.0;
                             }
                             ++gap;
                             return true;
                         }
                         if (gapOpen) {
                             // One trapezoid spans the whole gap, with width dt × (gap + 1). For
                             // dt 0.1, left 2, y 4 and gap 2: 0.1 × 3 × 3 = 0.9.
                             sum += dt * ((left + y) / 2) * static_cast<double>(gap + 1);
                             gapOpen = false;
                             gap = 0;
                         } else if (seen) {
                             sum += dt * ((y + previous) / 2);
                         } else {
                             // The first kept value with no gap before it starts the integral at
                             // 0.
                             sum = 0;
                         }
                         seen = true;
                         // !(y > 0) stops at a NaN as well as at 0 or less.
                         if (stopAtBaseline && !(y > 0)) {
                             result = sum;
                             // The end time is offset from the start time as given, not from the
                             // start location's time.
                             baselineEndTime = startMs + static_cast<double>(i - start) * dt;
                             // Stopping on the very first location means the start value itself
                             // was not positive.
                             positiveStartMissing = i == start;
                             stopped = true;
                             return false;
                         }
                         previous = y;
                         return true;
                     });
        if (stopped) {
            // Refused with a message; success stays false, although result has already been
            // written.
            if (positiveStartMissing) {
                Messages::showMessage("Please choose a start time with a positive Y value.");
                return;
            }
            success = std::isfinite(result);
            if (!success) {
                Messages::showMessage("Error - while calculating Integral");
            }
            return;
        }
        if (!std::isfinite(sum)) {
            Messages::showMessage("Error - while calculating Integral");
            return;
        }
        result = sum;
        // Without a stop, the end time is the end location's offset from the start.
        baselineEndTime = startMs + static_cast<double>(end - start) * dt;
        success = true;
    } catch (const std::exception&) {
        Messages::showMessage("Error - while calculating Integral");
        success = false;
    }
}

void getAverage(DataSet& ds, long graphNr, double t1, double t2, double& average, bool& success,
                double& x1used, double& x2used, double& y1used, double& y2used, bool averageOfAll) {
    success = false;
    try {
        long first = 0, last = 0;
        if (averageOfAll) {
            // All mode uses locations 3 through pointsPerChannel − 2: for 1000 points, 3 to 998.
            first = 3;
            last = ds.pointsPerChannel() - 2;
        } else {
            first = ds.locationOfTime(std::min(t1, t2));
            last = ds.locationOfTime(std::max(t1, t2));
            // Only the two-time mode fails when both times fall on one location.
            if (first == last) {
                return;
            }
        }
        // A reversed range fails, as in all mode when the recording has fewer than 5 points.
        if (last < first) {
            return;
        }
        const bool hasRemoved = ds.graphHasRemovedPts(graphNr);
        const bool hasMoved = ds.graphHasMovedPts(graphNr);
        // The points box gives these times in ms, whatever unit the axis shows.
        const auto timeMs = [&](long i) {
            return static_cast<double>(i) * ds.pointInterval() + ds.timeOrigin();
        };
        double sum = 0, lastTaken = 0;
        long count = 0;
        forEachValue(ds, graphNr, first, last, hasRemoved, hasMoved,
                     [&](long i, double y, bool removed) {
                         if (!removed) {
                             sum += y;
                             ++count;
                             lastTaken = y;
                         }
                         if (i == first) {
                             x1used = timeMs(i);
                             // The first location reports a value of 0 when it is removed.
                             y1used = removed ? 0.0 : y;
                         }
                         if (i == last) {
                             x2used = timeMs(i);
                             // The last location reports the last kept value at or before it, or 0
                             // when none was kept.
                             y2used = lastTaken;
                         }
                         return true;
                     });
        if (count == 0) {
            return; // every location removed: no average
        }
        average = sum / static_cast<double>(count);
        // Success only for a finite average; the average is written either way once a value was
        // kept.
        success = std::isfinite(average);
    } catch (const std::exception&) {
        success = false;
    }
}

long removeSpikes(DataSet& ds, long graphNr, double startTime, double stopTime, long nrPtsToMove,
                  int checkOrRemove) {
    // Any checkOrRemove other than 2 only counts.
    const bool moving = checkOrRemove == 2;
    long count = 0;
    if (moving) {
        userInteraction().setBottomMessage(std::to_string(nrPtsToMove));
        // One step for all the points: the counter is written once, at the end, and a failure
        // leaves the point files as they were.
        ds.beginPointEdits(graphNr);
    }
    try {
        const bool hasRemoved = ds.graphHasRemovedPts(graphNr);
        const bool hasMoved = ds.graphHasMovedPts(graphNr);
        // Either order, as the windows take two times.
        const long i0 = ds.locationOfTime(std::min(startTime, stopTime));
        // The range extends two locations past the stop time's location, clamped to the
        // recording's last location.
        long last = ds.locationOfTime(std::max(startTime, stopTime)) + 2;
        if (last >= ds.pointsPerChannel()) {
            last = ds.pointsPerChannel() - 1;
        }
        userInteraction().setProgressText("0");
        bool haveReference = false;
        double reference = 0;
        forEachValue(ds, graphNr, i0, last, hasRemoved, hasMoved,
                     [&](long j, double v, bool removed) {
                         if (removed) {
                             return true;
                         }
                         // The reference is the highest value so far. A higher value raises it, an
                         // equal value is left alone, and a lower one counts and, when moving, is
                         // stored at the reference. Values 1, 3, 2, 2, 4, 3 count 3.
                         if (!haveReference || v > reference) {
                             reference = v;
                             haveReference = true;
                         } else if (v < reference) {
                             ++count;
                             if (moving) {
                                 ds.storeMovedPtAtLocation(graphNr, j, reference);
                                 // Every 25th point updates the progress text and lets events run.
                                 if (count % 25 == 0) {
                                     userInteraction().setProgressText(std::to_string(count));
                                     userInteraction().processEvents();
                                 }
                             }
                         }
                         return true;
                     });
        if (moving) {
            // Ends the edit begun before the try; an exception thrown here is handled by the
            // cancel below.
            ds.endPointEdits(graphNr);
        }
    } catch (const std::exception&) {
        if (moving) {
            // Cancels the edit, clears the message and rethrows, so a failed move reports no
            // count.
            ds.cancelPointEdits(graphNr);
            userInteraction().setBottomMessage("");
            throw;
        }
        // A count that fails answers what it counted so far.
    }
    if (moving) {
        // The final count is shown and then cleared at once.
        userInteraction().setBottomMessage(std::to_string(count));
        userInteraction().setBottomMessage("");
    }
    return count;
}

} // namespace TwoPointCalc
