/*
 * Splits a span of samples into straight lines at the lowest total cost. LineCosts keeps running
 * sums of the used samples, so the least-squares line and its residual sum of squares over any run
 * come from two entries. partition runs a dynamic program over end positions, asking LineCosts for
 * each candidate run's cost and dropping starts that can no longer win. Cuts come back as local
 * indices.
 */
#include "core/vod/Segmentation.h"

#include <algorithm>
#include <limits>

namespace Segmentation {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

LineCosts::LineCosts(const double* t, const double* y, const std::vector<unsigned char>& skip,
                     std::size_t from, std::size_t to)
    : t0_(t[from]), y0_(y[from]) {
    const std::size_t n = to - from;
    // p_[k] holds the sums over local samples before k: p_[0] is all zero and run a..b-1 is p_[b]
    // minus p_[a]. A skipped sample copies the previous sums.
    p_.assign(n + 1, {});
    for (std::size_t k = 0; k < n; ++k) {
        Sums s = p_[k];
        const std::size_t i = from + k;
        if (!skip[i]) {
            // Measured from the span's first sample, which keeps the sums small and limits
            // cancellation in stt, sty and syy.
            const long double x = t[i] - t0_, v = y[i] - y0_;
            s.w += 1;
            s.t += x;
            s.y += v;
            s.tt += x * x;
            s.ty += x * v;
            s.yy += v * v;
        }
        p_[k + 1] = s;
    }
}

double LineCosts::cost(std::size_t a, std::size_t b) const {
    const Sums d = diff(a, b);
    // Two used samples fit a line exactly, so such runs get an infinite cost and partition never
    // picks them.
    if (d.w < 3) {
        return kInf;
    }
    const long double stt = d.tt - d.t * d.t / d.w;
    const long double sty = d.ty - d.t * d.y / d.w;
    const long double syy = d.yy - d.y * d.y / d.w;
    // With no spread in time, the residual is taken about the mean. Rounding can push the
    // difference slightly below 0, so it is clamped.
    long double rss = stt > 0 ? syy - sty * sty / stt : syy;
    return static_cast<double>(rss > 0 ? rss : 0);
}

LineCosts::Line LineCosts::line(std::size_t a, std::size_t b) const {
    Line l;
    const Sums d = diff(a, b);
    if (d.w < 2) {
        return l;
    }
    const long double stt = d.tt - d.t * d.t / d.w;
    const long double sty = d.ty - d.t * d.y / d.w;
    const long double syy = d.yy - d.y * d.y / d.w;
    l.weight = static_cast<double>(d.w);
    l.meanT = static_cast<double>(d.t / d.w) + t0_;
    l.meanY = static_cast<double>(d.y / d.w) + y0_;
    l.stt = static_cast<double>(stt);
    l.sty = static_cast<double>(sty);
    l.slope = stt > 0 ? static_cast<double>(sty / stt) : 0;
    const long double rss = stt > 0 ? syy - sty * sty / stt : syy;
    l.rss = static_cast<double>(rss > 0 ? rss : 0);
    l.ok = stt > 0;
    return l;
}

LineCosts::Sums LineCosts::diff(std::size_t a, std::size_t b) const {
    const Sums& hi = p_[b];
    const Sums& lo = p_[a];
    return {hi.w - lo.w, hi.t - lo.t, hi.y - lo.y, hi.tt - lo.tt, hi.ty - lo.ty, hi.yy - lo.yy};
}

std::vector<std::size_t> partition(const LineCosts& costs, std::size_t n, double penalty,
                                   std::size_t minSegment) {
    std::vector<double> f(n + 1, kInf);
    std::vector<std::size_t> from(n + 1, 0);
    // f[t] is the best cost of samples 0..t-1 with a penalty per line. Starting at -penalty
    // cancels the first line's penalty.
    f[0] = -penalty;
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> kept;
    std::vector<double> value;
    for (std::size_t t = minSegment; t <= n; ++t) {
        const std::size_t joining = t - minSegment;
        // A start joins only once it lies minSegment behind t, so every line gets at least
        // minSegment samples. An unreachable start never joins.
        if (f[joining] < kInf) {
            candidates.push_back(joining);
        }
        double best = kInf;
        std::size_t arg = 0;
        value.resize(candidates.size());
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const std::size_t s = candidates[k];
            const double v = f[s] + costs.cost(s, t);
            value[k] = v;
            if (v + penalty < best) {
                best = v + penalty;
                arg = s;
            }
        }
        f[t] = best;
        from[t] = arg;
        if (best < kInf) {
            // A start whose run to t already costs more than f[t] is dropped. Adding samples never
            // lowers a line's residuals, so it cannot win later.
            kept.clear();
            for (std::size_t k = 0; k < candidates.size(); ++k) {
                // A start whose cost is not yet defined (too few usable samples) stays.
                if (value[k] <= best || value[k] == kInf) {
                    kept.push_back(candidates[k]);
                }
            }
            candidates.swap(kept);
        }
    }
    std::vector<std::size_t> cuts;
    if (!(f[n] < kInf)) {
        return {0, n};
    }
    // Follows from[] back from n. For example, from[10]=6 and from[6]=0 give cuts 0, 6, 10 after
    // the reversal.
    for (std::size_t t = n; t > 0; t = from[t]) {
        cuts.push_back(t);
    }
    cuts.push_back(0);
    std::reverse(cuts.begin(), cuts.end());
    return cuts;
}

} // namespace Segmentation
