/*
 * Reads a graph's usable samples between two times into parallel time and distance arrays and
 * hands them to the VodStatistics and VodRegions estimators. readSamples is the shared path:
 * regression, steadiness and findRegions each read through it. twoPointBound reads only the two
 * end locations, their values and their raw converter samples. findRegions adds a note on samples
 * that were never received. The text functions build one line from the results, with counts
 * grouped by commas.
 */
#include "core/analysis/GraphVodAnalysis.h"

#include "core/base/ErrorSource.h"
#include "core/base/HugePages.h"
#include "core/base/NumberedError.h"
#include "core/dataset/DataSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace GraphVodAnalysis {

namespace {

// Puts a comma before each group of three digits, counted from the right: 1234567 gets commas at 4
// and then at 1, giving "1,234,567". A number of three digits or fewer comes back unchanged.
std::string grouped(long n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

// Sized to n; a whole recording is 8 MiB per array.
void bigArray(std::vector<double>& v, std::size_t n) {
    // Reserving first makes data() the buffer's final address before the advice is given. The
    // resize that follows stays within that capacity, so it does not move the buffer.
    v.reserve(n);
    adviseHugePages(v.data(), n * sizeof(double));
    v.resize(n);
}

} // namespace

Samples readSamples(DataSet& ds, long graphNr, double t1, double t2) {
    Samples s;
    const long first = ds.locationOfTime(std::min(t1, t2));
    const long last = ds.locationOfTime(std::max(t1, t2));
    // An empty Samples is the answer when the later time's location comes before the earlier
    // time's.
    if (last < first) {
        return s;
    }
    const bool useRemoved = ds.graphHasRemovedPts(graphNr);
    const bool useMoved = ds.graphHasMovedPts(graphNr);
    // Inclusive count of locations: from 10 to 12 is 3.
    const std::size_t total = static_cast<std::size_t>(last - first + 1);
    // Values are read straight into the answer and removed locations squeezed out in place: a
    // whole recording is a million samples, and a copy or a growth check per sample showed.
    bigArray(s.timeMs, total);
    bigArray(s.distance, total);
    // A location's time is t0 + location × dt, the same formula twoPointBound and TwoPointCalc
    // use.
    const double t0 = ds.timeOrigin(), dt = ds.pointInterval();
    constexpr long chunk = 65536;
    // The removed flags are held for one chunk only, or for fewer locations when the whole range
    // is shorter.
    std::vector<std::uint8_t> removed(
        static_cast<std::size_t>(std::min<long>(chunk, last - first + 1)));
    std::size_t kept = 0;
    for (long base = first; base <= last; base += chunk) {
        const long count = std::min(chunk, last - base + 1);
        // The chunk is read straight into the answer at the next free slot. kept never exceeds
        // base − first, so kept + count fits within total.
        double* values = s.distance.data() + kept;
        ds.getLocationValues(graphNr, base, count, useRemoved, useMoved, values, removed.data());
        // Each value moves down to its kept place, never above where it was read.
        for (long k = 0; k < count; ++k) {
            if (removed[static_cast<std::size_t>(k)]) {
                continue;
            }
            // values[k] is s.distance[kept + k], so this copy writes at or below the slot being
            // read and never overwrites a value not yet read.
            s.distance[kept] = values[k];
            s.timeMs[kept] = t0 + static_cast<double>(base + k) * dt;
            ++kept;
        }
    }
    // Trims the arrays to the kept samples, dropping the tail left by removed locations.
    s.timeMs.resize(kept);
    s.distance.resize(kept);
    return s;
}

VodStatistics::RegressionStats regression(DataSet& ds, long graphNr, double t1, double t2) {
    // Both times on one location give default statistics without reading anything.
    if (ds.locationOfTime(t1) == ds.locationOfTime(t2)) {
        return {};
    }
    const Samples s = readSamples(ds, graphNr, t1, t2);
    return VodStatistics::regression(s.timeMs.data(), s.distance.data(), s.timeMs.size());
}

VodStatistics::Steadiness steadiness(DataSet& ds, long graphNr, double t1, double t2) {
    const Samples s = readSamples(ds, graphNr, t1, t2);
    return VodStatistics::steadiness(s.timeMs.data(), s.distance.data(), s.timeMs.size());
}

VodStatistics::TwoPointBound twoPointBound(DataSet& ds, long graphNr, double t1, double t2) {
    const long l1 = ds.locationOfTime(t1), l2 = ds.locationOfTime(t2);
    double d1 = 0, d2 = 0;
    // The check short-circuits, so a failed value at l1 skips the read at l2. Either failure gives
    // the default bound.
    if (l1 == l2 || !ds.locationValue(graphNr, l1, d1) || !ds.locationValue(graphNr, l2, d2)) {
        return {};
    }
    std::uint16_t s1 = 0, s2 = 0;
    // One raw converter sample is taken at each end, so the table can give that end's converter
    // step.
    ds.copyGraphSamples(graphNr, l1, 1, &s1);
    ds.copyGraphSamples(graphNr, l2, 1, &s2);
    const std::vector<double>& table = ds.graphTable(graphNr);
    const double t0 = ds.timeOrigin(), dt = ds.pointInterval();
    return VodStatistics::twoPointBound(
        t0 + static_cast<double>(l1) * dt, d1, VodStatistics::converterStep(table, s1),
        t0 + static_cast<double>(l2) * dt, d2, VodStatistics::converterStep(table, s2));
}

VodRegions::Options regionOptions(DataSet& ds, long graphNr) {
    VodRegions::Options o;
    const std::vector<double>& table = ds.graphTable(graphNr);
    if (!table.empty()) {
        // The largest table distance is taken as the probe length. An empty table leaves the
        // default.
        o.probeLength = *std::max_element(table.begin(), table.end());
    }
    bool found = false;
    ds.distanceUnitVod(o.distanceUnit, found);
    if (!found) {
        // Cleared so that a channel without a VOD distance unit gives an empty unit.
        o.distanceUnit.clear();
    }
    return o;
}

VodRegions::Result findRegions(DataSet& ds, long graphNr, double t1, double t2) {
    const Samples s = readSamples(ds, graphNr, t1, t2);
    // Counts the not-received locations over the same inclusive location range that readSamples
    // reads.
    const long missing = ds.notReceivedBetween(ds.locationOfTime(std::min(t1, t2)),
                                               ds.locationOfTime(std::max(t1, t2)));
    // A verdict on samples that never arrived would be a guess.
    if (missing > 0 && s.timeMs.empty()) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::VodRegions,
                            "no sample of this range was received from the recorder (the "
                            "download broke off)");
    }
    VodRegions::Result r = VodRegions::findRegions(s.timeMs.data(), s.distance.data(),
                                                   s.timeMs.size(), regionOptions(ds, graphNr));
    if (missing > 0) {
        // For example, 12000 missing samples add "; 12,000 samples of the range were never
        // received and are left out".
        r.verdict.reason +=
            "; " + grouped(missing) + " samples of the range were never received and are left out";
    }
    return r;
}

namespace {

// One-value patterns ignore b. The text is cut at 63 characters.
std::string format(const char* pattern, double a, double b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

} // namespace

std::string statisticsText(const VodStatistics::RegressionStats& s, const std::string& unit) {
    // Statistics that are not ok give an empty line.
    if (!s.ok) {
        return {};
    }
    // A non-empty unit gets a leading blank. An empty unit adds nothing.
    const std::string u = unit.empty() ? "" : " " + unit;
    // The samples' times are in ms, so the slope's standard error is multiplied by 1000 to show it
    // per second.
    return format("%.1f", s.vod) + u + "/s \xC2\xB1 " + format("%.1f", s.vodHalfWidth()) +
           " (95 %), R\xC2\xB2 " + format("%.6f", s.rSquared) + ", " + grouped(s.samples) +
           " samples, RMS " + format("%.4g", s.residualRms) + u + ", SE " +
           format("%.3g", s.slopeStdError * 1000) + u + "/s";
}

std::string regionStatisticsText(const VodRegions::Region& r, const std::string& unit) {
    const std::string u = unit.empty() ? "" : " " + unit;
    std::string text =
        (r.stats.ok ? statisticsText(r.stats, unit) : std::string("VOD not a finite number")) +
        ", length " + format("%.3f", r.length) + u;
    if (r.steadiness.ok) {
        text += ", " + VodStatistics::steadinessText(r.steadiness);
    }
    if (r.backwardSteps > 0) {
        // The plural form is used above one: 1 gives "1 backward step", 3 gives "3 backward
        // steps".
        text += ", " + std::to_string(r.backwardSteps) + " backward step" +
                (r.backwardSteps > 1 ? "s" : "");
    }
    return text;
}

} // namespace GraphVodAnalysis
