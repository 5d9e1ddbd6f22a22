#include "core/vod/VodRegions.h"

#include "core/vod/Segmentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace VodRegions {

namespace {

using Segmentation::kMinSegment;
using Segmentation::LineCosts;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::size_t kHalfWindow = 3;    // spikes up to three samples wide
constexpr std::size_t kMaxDip = 64;       // samples of the longest dip of the readings looked for
constexpr std::size_t kShortDip = 16;     // a piece no longer next to a kink may be a dip
constexpr double kStepOverBend = 6;       // noise variances a shallow step must beat a bend by
constexpr std::size_t kMinStepPiece = 24; // samples of the shortest piece a step is looked for in

double median(std::vector<double>& v) {
    if (v.empty()) {
        return 0;
    }
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Every k-th value's absolute first and second differences, k chosen to look at about 65,536.
void sampledDifferences(const double* y, std::size_t from, std::size_t to,
                        const std::vector<unsigned char>& spike, std::vector<double>& firsts,
                        std::vector<double>& seconds) {
    firsts.clear();
    seconds.clear();
    if (to < from + 3) {
        return;
    }
    const std::size_t stride = std::max<std::size_t>(1, (to - from) / 65536);
    for (std::size_t i = from + 1; i + 1 < to; i += stride) {
        if (spike[i - 1] || spike[i] || spike[i + 1]) {
            continue;
        }
        const double d1 = std::fabs(y[i] - y[i - 1]);
        if (d1 > 0) {
            firsts.push_back(d1);
        }
        seconds.push_back(std::fabs(y[i + 1] - 2 * y[i] + y[i - 1]));
    }
}

// Noise standard deviation from the median absolute second difference (a straight line has
// none; white noise of σ gives σ·√6 with a median absolute value of 0.6745 of that).
double noiseFromSeconds(std::vector<double>& seconds) {
    return median(seconds) / 0.6745 / std::sqrt(6.0);
}

struct Piece {
    std::size_t first = 0, last = 0; // global sample indices, inclusive
    LineCosts::Line line;
    double slopeVar = 0; // variance of the slope (per ms, squared), correlated residuals allowed
    double spread = 0;   // Σ |t − mean t| over the samples (about samples × span / 4)
};

struct Group {
    std::vector<Piece> pieces;
    double slope = 0; // pooled: one slope, an offset per piece
    double pooledStt = 0, pooledSty = 0;
    double precision = 0; // Σ 1 / slope variance of the pieces
    double spread = 0;
    void add(const Piece& p) {
        pieces.push_back(p);
        spread += p.spread;
        pooledStt += p.line.stt;
        pooledSty += p.line.sty;
        slope = pooledStt > 0 ? pooledSty / pooledStt : 0;
        precision += p.slopeVar > 0 ? 1 / p.slopeVar : 0;
    }
    double slopeVar() const { return precision > 0 ? 1 / precision : 0; }
    // Largest slope error that errors within ±bound can make (of one sign on each side of each
    // piece's middle).
    double worstSlopeError(double bound) const {
        return pooledStt > 0 ? bound * spread / pooledStt : 0;
    }
    // The group's line through piece k: its mean point and the pooled slope.
    double at(std::size_t k, double tMs) const {
        const auto& l = pieces[k].line;
        return l.meanY + slope * (tMs - l.meanT);
    }
};

// The time where the line through a's mean point with slope sa crosses the one through b's mean
// point with slope sb; NaN for parallel lines.
double crossing(const LineCosts::Line& a, double sa, const LineCosts::Line& b, double sb) {
    if (sa == sb) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return ((b.meanY - sb * b.meanT) - (a.meanY - sa * a.meanT)) / (sa - sb);
}

// A drop of the readings inside a piece: the probe's reading jumps back by a few millimetres,
// for good (to = the piece's end) or for a few samples (a dip), while the front goes on at the
// same speed. Samples first..to-1 lie below the piece's line.
struct Drop {
    std::size_t from = 0, to = 0;
    double excess = 0; // residual reduction beyond the threshold it had to pass
    bool found() const { return to > from; }
};

// The clearest drop in a piece, tested against the piece's line with an offset over the dropped
// samples: it must take away more of the squared residuals than noise makes at the best of the
// positions tried (2 × ln(positions) noise variances and a margin, so that a piece of pure noise
// shows one in a few hundred: a false offset in a region's middle quadruples its variance), and
// lie at least a converter step and two noise deviations below the line. Dips up to kMaxDip
// samples are tried; a dip may touch the piece's start or end where another piece of the same
// region lies beyond it (the partition often cuts at a dip's edge); a step for good is looked for
// in pieces of kMinStepPiece samples or more, never closer to either end than a few samples.
Drop findDrop(const double* t, const double* y, const std::vector<unsigned char>& spike,
              std::size_t first, std::size_t last, const LineCosts::Line& line, double noise,
              double step, bool openStart, bool openEnd) {
    Drop best;
    const double m = line.weight;
    if (!line.ok || line.stt <= 0 || noise <= 0 || m < 16) {
        return best;
    }
    const std::size_t n = last + 1 - first;
    // Prefix sums over the piece of the residuals, of t − mean t and of the samples used.
    std::vector<double> pr(n + 1, 0), pc(n + 1, 0), pw(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = first + k;
        const bool use = !spike[i];
        pr[k + 1] = pr[k] + (use ? y[i] - line.at(t[i]) : 0);
        pc[k + 1] = pc[k] + (use ? t[i] - line.meanT : 0);
        pw[k + 1] = pw[k] + (use ? 1 : 0);
    }
    const std::size_t edge = std::max<std::size_t>(4, n / 20);
    const std::size_t dipMax = std::min(kMaxDip, n / 4);
    double deep = std::max(step, 2 * noise);
    const double steps = static_cast<double>(n);
    const double dips = steps * static_cast<double>(std::max<std::size_t>(dipMax, 1));
    const double stepThreshold =
        n >= kMinStepPiece ? (2 * std::log(steps) + 6) * noise * noise : kInf;
    const double dipThreshold = (2 * std::log(dips) + 14) * noise * noise;
    // An offset of samples a..b-1 against the line: its residual reduction and its depth; false
    // when it is no drop at least `deep` deep.
    const auto drop = [&](std::size_t a, std::size_t b, double& gain, double& depth) {
        const double w = pw[b] - pw[a];
        const double sr = pr[b] - pr[a];
        const double sc = pc[b] - pc[a];
        const double spread = w - w * w / m - sc * sc / line.stt;
        if (w < 1 || spread <= 1e-9 || sr / spread > -deep) {
            return false;
        }
        gain = sr * sr / spread;
        depth = -sr / spread;
        return true;
    };
    double bestExcess = 0;
    const auto consider = [&](std::size_t a, std::size_t b, double threshold) {
        double gain = 0, depth = 0;
        if (!drop(a, b, gain, depth)) {
            return;
        }
        const double excess = gain - threshold;
        if (excess > bestExcess) {
            bestExcess = excess;
            best = {first + a, first + b, excess};
        }
    };
    for (std::size_t a = openStart ? 0 : edge; a + edge <= n || (openEnd && a < n); ++a) {
        if (a >= edge && a + edge <= n) {
            consider(a, n, stepThreshold);
        }
        for (std::size_t w = 1; w <= dipMax && (a + w + edge <= n || (openEnd && a + w <= n));
             ++w) {
            consider(a, a + w, dipThreshold);
        }
    }
    // A dip the partition cut at its start goes on into this piece for as long as it lasts, not
    // only for a quarter of the piece.
    for (std::size_t w = dipMax + 1; openStart && w <= std::min(kMaxDip, n / 2); ++w) {
        consider(0, w, dipThreshold);
    }
    if (best.found() || n < kMinStepPiece || n < 2 * edge) {
        return best;
    }
    // A shallower step for good (one deviation deep) where the piece is long enough for its
    // reduction to count, accepted only if it explains the readings clearly better than a bend
    // of the line anywhere in the piece would: a kink left inside a piece (a slower front beyond
    // it) also leaves its last samples below the line, continuously rather than at once.
    deep = std::max(step, noise);
    std::size_t at = 0;
    double stepGain = 0, stepDepth = 0;
    for (std::size_t a = edge; a + edge <= n; ++a) {
        double gain = 0, depth = 0;
        if (drop(a, n, gain, depth) && gain > stepGain) {
            stepGain = gain;
            stepDepth = depth;
            at = a;
        }
    }
    // The piece's own scatter once the step is out counts where it exceeds the trace's noise:
    // the search then tests against what this piece shows, not what quiet stretches show.
    const double own = m > 3 ? std::max(line.rss - stepGain, 0.0) / (m - 3) : 0;
    const double scale = std::max(1.0, own / (noise * noise));
    if (stepGain <= stepThreshold * scale || stepDepth < std::max(step, noise * std::sqrt(scale))) {
        return best;
    }
    // Best bend: the hinge (t − t_k)+ taken off the line's residuals, knot at each sample.
    std::vector<double> pcc(n + 1, 0), pcr(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = first + k;
        const double c = spike[i] ? 0 : t[i] - line.meanT;
        pcc[k + 1] = pcc[k] + c * c;
        pcr[k + 1] = pcr[k] + (spike[i] ? 0 : c * (y[i] - line.at(t[i])));
    }
    double bendGain = 0;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double ck = t[first + k] - line.meanT;
        const double w = pw[n] - pw[k];
        const double sc = pc[n] - pc[k];
        const double scc = pcc[n] - pcc[k];
        const double sh = sc - ck * w;
        const double shc = scc - ck * sc;
        const double shh = scc - 2 * ck * sc + ck * ck * w;
        const double shr = (pcr[n] - pcr[k]) - ck * (pr[n] - pr[k]);
        const double spread = shh - sh * sh / m - shc * shc / line.stt;
        if (spread > 1e-12 * std::max(shh, 1e-300) && shr < 0) {
            bendGain = std::max(bendGain, shr * shr / spread);
        }
    }
    if (stepGain - bendGain > kStepOverBend * noise * noise * scale) {
        best = {first + at, first + n, stepGain - stepThreshold * scale};
    }
    return best;
}

std::string number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string withUnit(double v, int decimals, const std::string& unit) {
    return unit.empty() ? number(v, decimals) : number(v, decimals) + " " + unit;
}

void judge(Result& r, const Options& o, double rise) {
    Verdict& v = r.verdict;
    v.probeLength = o.probeLength;
    const std::string speed = o.distanceUnit.empty() ? "" : o.distanceUnit + "/s";
    if (r.regions.empty()) {
        v.kind = ShotVerdict::Failed;
        v.reason = "no detonation found: the distance rose by " +
                   withUnit(rise, 3, o.distanceUnit) + " at most";
        return;
    }
    // Only regions with a VOD that is a number can carry a verdict.
    const Region* last = nullptr;
    v.peakVod = -kInf;
    for (const Region& g : r.regions) {
        if (g.stats.ok) {
            v.peakVod = std::max(v.peakVod, g.stats.vod);
            last = &g;
        }
    }
    if (!last) {
        v.peakVod = v.lastVod = v.changePercent = std::numeric_limits<double>::quiet_NaN();
        v.kind = ShotVerdict::Failed;
        v.reason = "no region has a VOD that is a finite number";
        return;
    }
    v.lastVod = last->stats.vod;
    v.changePercent = v.peakVod != 0 ? (v.lastVod - v.peakVod) / v.peakVod * 100 : 0;
    v.distanceReached = r.detonation.endDistance;
    if (r.detonation.end == EndKind::FlatLine && o.probeLength > 0) {
        v.kind = ShotVerdict::Failed;
        v.reason = "the VOD fell to zero at " + withUnit(v.distanceReached, 3, o.distanceUnit) +
                   " of a " + withUnit(o.probeLength, 3, o.distanceUnit) + " probe; last region " +
                   withUnit(v.lastVod, 0, speed);
        return;
    }
    const std::string reached = std::string("; ") + endKindText(r.detonation.end) + " at " +
                                withUnit(v.distanceReached, 3, o.distanceUnit);
    if (v.changePercent < -o.decayShare * 100) {
        v.kind = ShotVerdict::DecayingDetonation;
        v.reason = "the VOD fell from " + withUnit(v.peakVod, 0, speed) + " to " +
                   withUnit(v.lastVod, 0, speed) + " (" + number(v.changePercent, 1) + " %)" +
                   reached;
    } else {
        v.kind = ShotVerdict::SteadyDetonation;
        v.reason = "the last region's VOD " + withUnit(v.lastVod, 0, speed) + " is within " +
                   number(o.decayShare * 100, 0) + " % of the peak " +
                   withUnit(v.peakVod, 0, speed) + reached;
    }
}

// What the steps after the segmentation share: the trace, its spikes, the line costs over the
// span and the trace's scale there.
struct Fit {
    const double* t;
    const double* y;
    std::size_t n;
    const std::vector<unsigned char>& spike;
    const LineCosts& costs; // over samples from..to-1
    std::size_t from;
    double noise;
    double step;
    // Worst rounding error of a reading where the converter's steps outweigh the noise (then
    // the rounding is no longer random), else 0.
    double rounding;
    double joinTolerance;
};

bool usable(const double* t, const double* y, std::size_t n) {
    if (!t || !y || n < 2 * kMinSegment + 2) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(t[i]) || !std::isfinite(y[i]) || (i > 0 && !(t[i] > t[i - 1]))) {
            return false;
        }
    }
    return true;
}

// Converter step and noise standard deviation, in distance units.
struct Scale {
    double step = 0;
    double noise = 0;
};

// The scale of the whole trace, where nothing moves: before spikes are known.
Scale traceScale(const double* y, std::size_t n, double converterStep) {
    const std::vector<unsigned char> none(n, 0);
    std::vector<double> firsts, seconds;
    sampledDifferences(y, 0, n, none, firsts, seconds);
    Scale s;
    s.step = converterStep > 0 ? converterStep : median(firsts);
    s.noise = std::max(noiseFromSeconds(seconds), s.step / std::sqrt(12.0));
    return s;
}

// Spikes: samples far (more than tau) from the median of their seven neighbours (themselves
// included). Answers a mark per sample (1: spike).
std::vector<unsigned char> removeSpikes(const double* y, std::size_t n, double tau) {
    std::vector<unsigned char> spike(n, 0);
    double window[2 * kHalfWindow + 1];
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i >= kHalfWindow ? i - kHalfWindow : 0;
        const std::size_t b = std::min(n - 1, i + kHalfWindow);
        // Far from a neighbour is far from the highest or the lowest of them; no branch per
        // neighbour, as nearly every sample is near all of them.
        double low = y[i], high = y[i];
        for (std::size_t k = a; k <= b; ++k) {
            low = std::min(low, y[k]);
            high = std::max(high, y[k]);
        }
        if (!(high - y[i] > tau || y[i] - low > tau)) {
            continue;
        }
        std::size_t m = 0;
        for (std::size_t k = a; k <= b; ++k) {
            window[m++] = y[k];
        }
        std::nth_element(window, window + m / 2, window + m);
        if (std::fabs(y[i] - window[m / 2]) > tau) {
            spike[i] = 1;
        }
    }
    return spike;
}

// The detonation's rough span and the span segmented around it (0-based sample indices).
struct Span {
    bool found = false;
    double rise = 0; // highest minus lowest sample, spikes left out
    std::size_t startRough = 0, endRough = 0;
    std::size_t from = 0, to = 0; // the rough span with a margin each side; to is past the end
};

// Rough span: from the last sample near the lowest value so far to the first sample from which
// the trace never rises clearly again. Not found when the trace rises by 10 tau or less.
Span findDetonationSpan(const double* y, std::size_t n, const std::vector<unsigned char>& spike,
                        double tau) {
    Span s;
    double lo = kInf, hi = -kInf;
    for (std::size_t i = 0; i < n; ++i) {
        if (!spike[i]) {
            lo = std::min(lo, y[i]);
            hi = std::max(hi, y[i]);
        }
    }
    s.rise = hi > lo ? hi - lo : 0;
    if (!(s.rise > 10 * tau)) {
        return s;
    }
    const double delta = std::max(3 * tau, 0.005 * s.rise);
    // Walked backwards with the highest value still to come, so the first such sample is the
    // last one met; no array of a million maxima.
    s.endRough = n - 1;
    double highestAfter = -kInf;
    for (std::size_t i = n; i-- > 0;) {
        if (!spike[i]) {
            highestAfter = std::max(highestAfter, y[i]);
            if (highestAfter - y[i] <= delta) {
                s.endRough = i;
            }
        }
    }
    double prefixMin = kInf;
    for (std::size_t i = 0; i <= s.endRough; ++i) {
        if (!spike[i]) {
            prefixMin = std::min(prefixMin, y[i]);
            if (y[i] - prefixMin <= delta) {
                s.startRough = i;
            }
        }
    }
    const std::size_t margin = std::max<std::size_t>(8, (s.endRough - s.startRough) / 5);
    s.from = s.startRough > margin ? s.startRough - margin : 0;
    s.to = std::min(n, s.endRough + margin + 1);
    s.found = true;
    return s;
}

// Noise where the probe is being consumed: it sets the penalty. The step only ever shrinks.
Scale spanScale(const double* y, const Span& span, const std::vector<unsigned char>& spike,
                double converterStep, Scale whole) {
    std::vector<double> firsts, seconds;
    sampledDifferences(y, span.startRough, span.endRough + 1, spike, firsts, seconds);
    Scale s = whole;
    if (converterStep <= 0 && !firsts.empty()) {
        s.step = std::min(s.step, median(firsts));
    }
    s.noise = std::max(noiseFromSeconds(seconds), s.step / std::sqrt(12.0));
    return s;
}

// The span's straight lines, each with its slope's variance and spread.
std::vector<Piece> segment(const Fit& fit, std::size_t len, double penaltyFactor) {
    const double* t = fit.t;
    const double penalty =
        penaltyFactor * fit.noise * fit.noise * std::log(static_cast<double>(len));
    const std::vector<std::size_t> cuts = Segmentation::partition(fit.costs, len, penalty);
    std::vector<Piece> pieces;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        Piece p;
        p.first = fit.from + cuts[k];
        p.last = fit.from + cuts[k + 1] - 1;
        p.line = fit.costs.line(cuts[k], cuts[k + 1]);
        const auto hac = VodStatistics::regression(
            t + p.first, fit.y + p.first, p.last + 1 - p.first, fit.spike.data() + p.first);
        const double own = p.line.weight > 2 ? p.line.rss / (p.line.weight - 2) : 0;
        // The piece's own scatter counts where it exceeds the trace's noise: a sample on the
        // wrong side of a small step bends a short piece more than noise would.
        p.slopeVar = std::max(fit.noise * fit.noise, own) / std::max(p.line.stt, 1e-300);
        if (hac.ok) {
            p.slopeVar = std::max(p.slopeVar, hac.slopeStdError * hac.slopeStdError);
        }
        p.spread = p.line.weight * (t[p.last] - t[p.first]) / 4;
        pieces.push_back(p);
    }
    return pieces;
}

// The first and last piece on which the front moves; none found: first == pieces.size().
struct Rising {
    std::size_t first = 0, last = 0;
};

Rising risingPieces(const Fit& fit, const std::vector<Piece>& pieces) {
    double maxSlope = 0;
    for (const Piece& p : pieces) {
        maxSlope = std::max(maxSlope, p.line.slope);
    }
    const auto rising = [&](const Piece& p) {
        const double gain = p.line.slope * (fit.t[p.last] - fit.t[p.first]);
        return p.line.ok && p.line.slope > 0.05 * maxSlope && gain > 4 * fit.noise;
    };
    Rising r{pieces.size(), 0};
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (rising(pieces[k])) {
            r.first = std::min(r.first, k);
            r.last = k;
        }
    }
    return r;
}

// Where the converter's steps outweigh the noise, the rounding error is no longer random:
// where the front advances about one step per sample, the readings follow the table's steps
// for many samples and a short line tilts by up to the worst the rounding (half a step either
// way) can do, far beyond its standard error.
double worstOf(const Fit& fit, const Piece& p) {
    return p.line.stt > 0 ? fit.rounding * p.spread / p.line.stt : 0;
}

bool sameVod(const Fit& fit, double slopeA, double varA, double worstA, const Piece& b) {
    const double scale = std::max(std::fabs(slopeA), std::fabs(b.line.slope));
    const double se = std::sqrt(varA + b.slopeVar);
    return std::fabs(slopeA - b.line.slope) <=
           std::max(fit.joinTolerance * scale, 4 * se + worstA + worstOf(fit, b));
}

void refit(const Fit& fit, Piece& p) {
    p.line = fit.costs.line(p.first - fit.from, p.last + 1 - fit.from);
}

void regroup(Group& g) {
    Group fresh;
    for (const Piece& p : g.pieces) {
        fresh.add(p);
    }
    g = fresh;
}

// A piece cut at a drop: the samples before it, the dropped ones, the samples after it.
std::vector<Piece> splitAt(const Fit& fit, const Piece& whole, const Drop& d) {
    std::vector<Piece> parts;
    for (const auto& [a, b] : {std::pair{whole.first, d.from}, std::pair{d.from, d.to},
                               std::pair{d.to, whole.last + 1}}) {
        if (b > a) {
            Piece p = whole;
            p.first = a;
            p.last = b - 1;
            refit(fit, p);
            const double own = p.line.weight > 2 ? p.line.rss / (p.line.weight - 2) : 0;
            p.slopeVar = p.line.stt > 0 ? std::max(fit.noise * fit.noise, own) / p.line.stt : 0;
            p.spread = p.line.weight * (fit.t[p.last] - fit.t[p.first]) / 4;
            parts.push_back(p);
        }
    }
    return parts;
}

// A dip: a piece between two of one line that joins up again (the probe fell back and
// recovered) is left out. Answers a mark per piece (1: left out).
std::vector<unsigned char> markDips(const Fit& fit, const std::vector<Piece>& pieces,
                                    Rising rising) {
    std::vector<unsigned char> dropped(pieces.size(), 0);
    for (std::size_t k = rising.first + 1; k + 1 <= rising.last; ++k) {
        const auto& a = pieces[k - 1].line;
        const auto& b = pieces[k].line;
        const auto& c = pieces[k + 1].line;
        const double tc = fit.t[pieces[k + 1].first];
        const double varA = pieces[k - 1].slopeVar;
        const double worstA = worstOf(fit, pieces[k - 1]);
        if (!sameVod(fit, a.slope, varA, worstA, pieces[k]) &&
            sameVod(fit, a.slope, varA, worstA, pieces[k + 1]) &&
            std::fabs(a.at(tc) - c.at(tc)) <= 6 * fit.noise && b.weight < a.weight &&
            b.weight < c.weight) {
            dropped[k] = 1;
        }
    }
    return dropped;
}

// Regions of pieces of one VOD, and the dips left out inside each.
struct Pooled {
    std::vector<Group> groups;
    std::vector<int> dips;
};

// Neighbours of one VOD become one region (a backward step between them is an offset).
Pooled groupPieces(const Fit& fit, const std::vector<Piece>& pieces, Rising rising,
                   std::vector<unsigned char>& dropped) {
    constexpr double kMinRegionSamples = 8;
    Pooled pooled;
    std::vector<Group>& groups = pooled.groups;
    std::vector<int>& dips = pooled.dips;
    for (int round = 0; round < 4; ++round) {
        groups.clear();
        dips.clear();
        int pendingDips = 0;
        for (std::size_t k = rising.first; k <= rising.last; ++k) {
            if (dropped[k]) {
                ++pendingDips;
                continue;
            }
            const Piece& p = pieces[k];
            if (!groups.empty()) {
                Group& g = groups.back();
                if (sameVod(fit, g.slope, g.slopeVar(), g.worstSlopeError(fit.rounding), p)) {
                    g.add(p);
                    dips.back() += pendingDips;
                    pendingDips = 0;
                    continue;
                }
            }
            Group g;
            g.add(p);
            groups.push_back(g);
            dips.push_back(0);
            pendingDips = 0;
        }
        // Too few samples to be a region of its own: a transition the partition made around a
        // kink with a step in it. Its samples are left out and its neighbours looked at again.
        bool changed = false;
        if (groups.size() > 1) {
            for (std::size_t k = rising.first; k <= rising.last; ++k) {
                for (const Group& g : groups) {
                    double w = 0;
                    for (const Piece& p : g.pieces) {
                        w += p.line.weight;
                    }
                    if (w < kMinRegionSamples && g.pieces.front().first == pieces[k].first) {
                        for (std::size_t j = k; j <= rising.last; ++j) {
                            if (!dropped[j] && pieces[j].last <= g.pieces.back().last) {
                                dropped[j] = 1;
                                changed = true;
                            }
                        }
                    }
                }
            }
        }
        if (!changed) {
            break;
        }
    }
    return pooled;
}

// Two neighbours of one VOD that a dip at their boundary kept apart (the partition cut at the
// dip's edge and the dip tilts the piece it was left in): joined into a once the dip is out.
bool joinAcrossDrop(const Fit& fit, Group& a, const Group& b) {
    for (const bool inFirst : {true, false}) {
        const Piece& whole = inFirst ? a.pieces.back() : b.pieces.front();
        const bool openStart = inFirst ? a.pieces.size() > 1 : true;
        const bool openEnd = inFirst ? true : b.pieces.size() > 1;
        const Drop d = findDrop(fit.t, fit.y, fit.spike, whole.first, whole.last, whole.line,
                                fit.noise, fit.step, openStart, openEnd);
        if (!d.found()) {
            continue;
        }
        Group left, right;
        for (std::size_t k = 0; k + (inFirst ? 1 : 0) < a.pieces.size(); ++k) {
            left.add(a.pieces[k]);
        }
        for (const Piece& p : splitAt(fit, whole, d)) {
            (inFirst ? left : right).add(p);
        }
        for (std::size_t k = inFirst ? 0 : 1; k < b.pieces.size(); ++k) {
            right.add(b.pieces[k]);
        }
        // The two sides without the dropped samples.
        const auto withoutDrop = [&d](const Group& g) {
            Group kept;
            for (const Piece& p : g.pieces) {
                if (p.first != d.from) {
                    kept.add(p);
                }
            }
            return kept;
        };
        const Group l2 = withoutDrop(left), r2 = withoutDrop(right);
        if (l2.pieces.empty() || r2.pieces.empty()) {
            continue;
        }
        Piece whole2 = r2.pieces.front();
        whole2.line.slope = r2.slope;
        whole2.slopeVar = r2.slopeVar();
        if (sameVod(fit, l2.slope, l2.slopeVar(), l2.worstSlopeError(fit.rounding), whole2)) {
            Group joined = left;
            for (const Piece& p : right.pieces) {
                joined.add(p);
            }
            a = joined;
            return true;
        }
    }
    return false;
}

// The rising pieces pooled into regions: dips left out, neighbours of one VOD joined.
Pooled poolSegments(const Fit& fit, const std::vector<Piece>& pieces, Rising rising) {
    std::vector<unsigned char> dropped = markDips(fit, pieces, rising);
    Pooled pooled = groupPieces(fit, pieces, rising, dropped);
    std::vector<Group>& groups = pooled.groups;
    std::vector<int>& dips = pooled.dips;
    for (std::size_t gi = 0; gi + 1 < groups.size();) {
        if (joinAcrossDrop(fit, groups[gi], groups[gi + 1])) {
            dips[gi] += dips[gi + 1];
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(gi) + 1);
            dips.erase(dips.begin() + static_cast<std::ptrdiff_t>(gi) + 1);
        } else {
            ++gi;
        }
    }
    return pooled;
}

// Where the lines of two neighbours meet, the boundary between them moved there until it stays:
// a kink is found far more exactly by the two lines than by the partition, which lets each line
// jump. Answers the time of the kink, or NaN when the lines do not meet inside the two
// (parallel lines, a jump).
double settle(const Fit& fit, Piece& a, Piece& b, double slopeA, double slopeB) {
    const double* t = fit.t;
    double x = std::numeric_limits<double>::quiet_NaN();
    for (int pass = 0; pass < 8; ++pass) {
        x = crossing(a.line, slopeA, b.line, slopeB);
        if (!std::isfinite(x) || x < t[a.first] || x > t[b.last]) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        std::size_t split =
            static_cast<std::size_t>(std::upper_bound(t + a.first, t + b.last + 1, x) - t);
        split = std::clamp(split, a.first + kMinSegment, b.last + 1 - kMinSegment);
        if (split == b.first) {
            break;
        }
        a.last = split - 1;
        b.first = split;
        refit(fit, a);
        refit(fit, b);
        if (!a.line.ok || !b.line.ok) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        slopeA = a.line.slope;
        slopeB = b.line.slope;
    }
    return x;
}

// A piece of a few samples below the rest of its region: a dip of the readings, not a line.
bool isDrop(const Fit& fit, const Piece& p, const Piece& rest) {
    const auto& l = p.line;
    return p.last + 1 - p.first <= kShortDip && rest.line.ok &&
           l.meanY - rest.line.at(l.meanT) < -std::max(fit.step, 2 * fit.noise);
}

// The kink between regions gi and gi + 1 (ms), their boundary pieces settled there; NaN when
// the lines do not meet there.
double findKink(const Fit& fit, Group& ga, Group& gb) {
    const double* t = fit.t;
    // A short piece below the rest of its region next to the kink (a dip the partition cut
    // out) says nothing of where the region's line begins or ends: the kink is where the lines
    // beyond it meet.
    const std::size_t na = ga.pieces.size();
    bool dropEnd = na > 1 && isDrop(fit, ga.pieces[na - 1], ga.pieces[na - 2]);
    if (dropEnd) {
        // A dip ends: the samples after it are back on the line before it until the kink.
        // Still below it, the drop is a backward step for good and the piece a line.
        const auto& la = ga.pieces[na - 2].line;
        const auto& lb = gb.pieces.front().line;
        const double x = crossing(la, la.slope, lb, lb.slope);
        double below = 0, count = 0;
        for (std::size_t i = gb.pieces.front().first; i <= gb.pieces.front().last && t[i] < x;
             ++i) {
            if (!fit.spike[i]) {
                below += fit.y[i] - la.at(t[i]);
                count += 1;
            }
        }
        // And a dip begins before the kink.
        dropEnd = x >= t[ga.pieces[na - 1].first - 1] &&
                  !(count > 0 && below / count < -std::max(fit.step, 2 * fit.noise) / 2);
    }
    bool dropStart = gb.pieces.size() > 1 && isDrop(fit, gb.pieces[0], gb.pieces[1]);
    if (dropStart) {
        const auto& la = ga.pieces.back().line;
        const auto& lb = gb.pieces[1].line;
        dropStart = crossing(la, la.slope, lb, lb.slope) <= t[gb.pieces[0].last + 1];
    }
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (dropEnd || dropStart) {
        const auto& la = ga.pieces[na - (dropEnd ? 2 : 1)];
        const auto& lb = gb.pieces[dropStart ? 1 : 0];
        if (la.line.ok && lb.line.ok) {
            const double x = crossing(la.line, la.line.slope, lb.line, lb.line.slope);
            if (std::isfinite(x) && x >= t[la.first] && x <= t[lb.last]) {
                return x;
            }
        }
        return none;
    }
    if (ga.pieces.back().last + 1 - ga.pieces.back().first < 2 * kMinSegment ||
        gb.pieces.front().last + 1 - gb.pieces.front().first < 2 * kMinSegment) {
        return none;
    }
    Piece a = ga.pieces.back(), b = gb.pieces.front();
    const double x = settle(fit, a, b, a.line.slope, b.line.slope);
    if (std::isfinite(x)) {
        ga.pieces.back() = a;
        gb.pieces.front() = b;
        regroup(ga);
        regroup(gb);
    }
    return x;
}

// Kinks between regions (ms; NaN where none was found), groups.size() entries.
std::vector<double> findKinks(const Fit& fit, std::vector<Group>& groups) {
    std::vector<double> kinks(groups.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t gi = 0; gi + 1 < groups.size(); ++gi) {
        kinks[gi] = findKink(fit, groups[gi], groups[gi + 1]);
    }
    return kinks;
}

// The front's arrival and the end, where the flat lines around the detonation meet it (ms;
// NaN where they do not).
struct Ends {
    double arrival = std::numeric_limits<double>::quiet_NaN();
    double finish = std::numeric_limits<double>::quiet_NaN();
    bool dropAtEnd = false; // the reading fell back at the end (an open circuit)
};

Ends findEnds(const Fit& fit, const std::vector<Piece>& pieces, Rising rising,
              std::vector<Group>& groups) {
    Ends e;
    if (rising.first > 0) {
        Piece before = pieces[rising.first - 1];
        Piece a = groups.front().pieces.front();
        if (before.last + 1 - before.first >= kMinSegment &&
            a.last + 1 - a.first >= 2 * kMinSegment) {
            e.arrival = settle(fit, before, a, before.line.slope, a.line.slope);
            if (std::isfinite(e.arrival)) {
                groups.front().pieces.front() = a;
                regroup(groups.front());
            }
        }
    }
    if (rising.last + 1 < pieces.size()) {
        Piece b = pieces[rising.last + 1];
        Piece a = groups.back().pieces.back();
        const double tb = fit.t[b.first];
        const double jump = a.line.at(tb) - b.line.at(tb);
        const double gained = a.line.at(tb) - groups.front().pieces.front().line.at(
                                                  fit.t[groups.front().pieces.front().first]);
        e.dropAtEnd = jump > std::max(10 * fit.noise, 0.1 * gained);
        if (!e.dropAtEnd && b.last + 1 - b.first >= kMinSegment &&
            a.last + 1 - a.first >= 2 * kMinSegment) {
            e.finish = settle(fit, a, b, a.line.slope, b.line.slope);
            if (std::isfinite(e.finish)) {
                groups.back().pieces.back() = a;
                regroup(groups.back());
            }
        }
    }
    return e;
}

// In a region of several pieces the drop is looked for against the region's line through the
// piece (its own mean, the slope all the pieces share): a short piece's own line takes up much
// of a step in it by tilting, the region's slope does not.
LineCosts::Line regionLine(const Fit& fit, const Group& g, std::size_t k) {
    LineCosts::Line l = g.pieces[k].line;
    if (g.pieces.size() < 2 || !l.ok || !(g.pooledStt > 0)) {
        return l;
    }
    l.slope = g.slope;
    l.stt = g.pooledStt;
    l.sty = g.pooledSty;
    l.rss = 0;
    for (std::size_t i = g.pieces[k].first; i <= g.pieces[k].last; ++i) {
        if (!fit.spike[i]) {
            const double e = fit.y[i] - l.at(fit.t[i]);
            l.rss += e * e;
        }
    }
    return l;
}

// A backward step inside a piece that the partition left in (too small for a line of its own)
// still tilts the piece's line: the clearest drop in each piece is looked for and, where it
// clearly is one, its samples become a piece of their own (an offset of their own).
void findDrops(const Fit& fit, std::vector<Group>& groups) {
    for (Group& g : groups) {
        for (int round = 0; round < 3; ++round) {
            // The clearest drop of the region first: a drop biases the slope the region's
            // pieces share, and so the search in the other pieces, until it is out.
            Drop clearest;
            std::size_t at = 0;
            for (std::size_t k = 0; k < g.pieces.size(); ++k) {
                const Piece& whole = g.pieces[k];
                const Drop d = findDrop(fit.t, fit.y, fit.spike, whole.first, whole.last,
                                        regionLine(fit, g, k), fit.noise, fit.step, k > 0,
                                        k + 1 < g.pieces.size());
                if (d.found() && (!clearest.found() || d.excess > clearest.excess)) {
                    clearest = d;
                    at = k;
                }
            }
            if (!clearest.found()) {
                break;
            }
            const std::vector<Piece> parts = splitAt(fit, g.pieces[at], clearest);
            g.pieces.erase(g.pieces.begin() + static_cast<std::ptrdiff_t>(at));
            g.pieces.insert(g.pieces.begin() + static_cast<std::ptrdiff_t>(at), parts.begin(),
                            parts.end());
            regroup(g);
        }
    }
}

// Region gi of the groups: its samples, statistics, steadiness and ends.
Region regionOf(const Fit& fit, const std::vector<Group>& groups, std::size_t gi, int dips,
                const std::vector<double>& kinks, const Ends& ends) {
    const double* t = fit.t;
    const Group& g = groups[gi];
    Region reg;
    reg.first = g.pieces.front().first;
    reg.last = g.pieces.back().last;
    // Samples next to a kink may belong to the neighbour's line: two are left out there.
    const std::size_t span = reg.last + 1 - reg.first;
    const std::size_t trimStart = gi > 0 && std::isfinite(kinks[gi - 1]) && span >= 20 ? 2 : 0;
    const std::size_t trimEnd =
        gi + 1 < groups.size() && std::isfinite(kinks[gi]) && span >= 20 ? 2 : 0;
    // One slope, an offset per piece; the steadiness on the samples with the offsets out.
    std::vector<double> ts, ys, raw;
    std::vector<std::size_t> starts;
    const double base = g.pieces.front().line.meanY - g.slope * g.pieces.front().line.meanT;
    for (std::size_t k = 0; k < g.pieces.size(); ++k) {
        const auto& l = g.pieces[k].line;
        const double offset = (l.meanY - g.slope * l.meanT) - base;
        if (k > 0 && std::fabs(offset) > 3 * fit.noise) {
            ++reg.backwardSteps;
        }
        if (k == 0) {
            reg.backwardSteps += dips;
        }
        const std::size_t before = ts.size();
        for (std::size_t i = g.pieces[k].first; i <= g.pieces[k].last; ++i) {
            if (!fit.spike[i] && i >= reg.first + trimStart && i + trimEnd <= reg.last) {
                ts.push_back(t[i]);
                ys.push_back(fit.y[i] - offset);
                raw.push_back(fit.y[i]);
            }
        }
        if (ts.size() > before) {
            starts.push_back(before);
        }
    }
    reg.stats = VodStatistics::regressionWithOffsets(ts.data(), raw.data(), ts.size(), starts);
    reg.steadiness = VodStatistics::steadiness(ts.data(), ys.data(), ts.size());
    // Ends: the kinks found, else halfway between the neighbours' samples.
    const auto halfway = [&](std::size_t i) { return (t[i - 1] + t[i]) / 2; };
    if (gi == 0) {
        reg.startMs = std::isfinite(ends.arrival) ? ends.arrival
                      : reg.first > 0             ? halfway(reg.first)
                                                  : t[reg.first];
    } else {
        reg.startMs = std::isfinite(kinks[gi - 1]) ? kinks[gi - 1] : halfway(reg.first);
    }
    reg.endMs = std::isfinite(ends.finish) || reg.last + 1 >= fit.n
                    ? (std::isfinite(ends.finish) ? ends.finish : t[reg.last])
                    : halfway(reg.last + 1);
    return reg;
}

// The regions of the groups, each ending where the next one starts, with the breakpoints
// between them.
void buildRegions(const Fit& fit, const Pooled& pooled, const std::vector<double>& kinks,
                  const Ends& ends, Result& r) {
    const std::vector<Group>& groups = pooled.groups;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const Region reg = regionOf(fit, groups, gi, pooled.dips[gi], kinks, ends);
        if (gi > 0) {
            r.regions.back().endMs = reg.startMs;
            r.breakpointsMs.push_back(reg.startMs);
        }
        r.regions.push_back(reg);
    }
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const Group& g = groups[gi];
        Region& reg = r.regions[gi];
        reg.startDistance = g.at(0, reg.startMs);
        reg.endDistance = g.at(g.pieces.size() - 1, reg.endMs);
        reg.length = reg.endDistance - reg.startDistance;
    }
}

// The detonation from the first region's start to the last region's end, and how it ended.
Detonation describeDetonation(const std::vector<Region>& regions, bool endsInRange, bool dropAtEnd,
                              double step, const Options& o) {
    Detonation d;
    d.found = true;
    d.startMs = regions.front().startMs;
    d.startDistance = regions.front().startDistance;
    d.endMs = regions.back().endMs;
    d.endDistance = regions.back().endDistance;
    if (!endsInRange) {
        d.end = EndKind::RangeEnd;
    } else if (dropAtEnd) {
        d.end = EndKind::OpenCircuit;
    } else if (o.probeLength > 0 &&
               d.endDistance >= o.probeLength - (0.02 * o.probeLength + 10 * step)) {
        d.end = EndKind::ProbeConsumed;
    } else {
        d.end = EndKind::FlatLine;
    }
    return d;
}

} // namespace

const char* endKindText(EndKind k) {
    switch (k) {
    case EndKind::ProbeConsumed:
        return "probe consumed";
    case EndKind::OpenCircuit:
        return "open circuit";
    case EndKind::FlatLine:
        return "flat line";
    case EndKind::RangeEnd:
        break;
    }
    return "end of range";
}

const char* verdictText(ShotVerdict v) {
    switch (v) {
    case ShotVerdict::SteadyDetonation:
        return "steady detonation";
    case ShotVerdict::DecayingDetonation:
        return "decaying detonation";
    case ShotVerdict::Failed:
        break;
    }
    return "failed";
}

Result findRegions(const double* t, const double* y, std::size_t n, const Options& o) {
    Result r;
    if (!usable(t, y, n)) {
        judge(r, o, 0);
        return r;
    }
    // Scale of the trace: converter step and noise where nothing moves.
    Scale scale = traceScale(y, n, o.converterStep);
    const double tau = std::max(6 * scale.noise, 4 * scale.step);
    const std::vector<unsigned char> spike = removeSpikes(y, n, tau);
    r.spikes = static_cast<long>(std::count(spike.begin(), spike.end(), 1));

    const Span span = findDetonationSpan(y, n, spike, tau);
    if (!span.found) {
        judge(r, o, span.rise);
        return r;
    }
    scale = spanScale(y, span, spike, o.converterStep, scale);
    r.noise = scale.noise;

    const LineCosts costs(t, y, spike, span.from, span.to);
    const double rounding = scale.noise < 0.45 * scale.step ? scale.step / 2 : 0;
    const Fit fit{t,         y,           n,          spike,    costs,
                  span.from, scale.noise, scale.step, rounding, o.joinTolerance};
    const std::vector<Piece> pieces = segment(fit, span.to - span.from, o.penaltyFactor);
    const Rising rising = risingPieces(fit, pieces);
    if (rising.first == pieces.size()) {
        judge(r, o, span.rise);
        return r;
    }

    Pooled pooled = poolSegments(fit, pieces, rising);
    if (pooled.groups.empty()) {
        judge(r, o, span.rise);
        return r;
    }
    const std::vector<double> kinks = findKinks(fit, pooled.groups);
    const Ends ends = findEnds(fit, pieces, rising, pooled.groups);
    findDrops(fit, pooled.groups);
    buildRegions(fit, pooled, kinks, ends, r);
    r.detonation = describeDetonation(r.regions, rising.last + 1 < pieces.size(), ends.dropAtEnd,
                                      scale.step, o);
    judge(r, o, span.rise);
    return r;
}

} // namespace VodRegions
