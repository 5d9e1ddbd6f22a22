#include "core/vod/VodStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace VodStatistics {

namespace {

// Sums over the scores u_0..u_{n-1} that the long-run variance needs, gathered in the pass
// that makes the scores, so that no score has to be stored.
struct ScoreSums {
    std::size_t n = 0;
    double sum = 0, lag0 = 0, lag1 = 0, lag2 = 0;
    double first = 0, second = 0, beforeLast = 0, last = 0;
    double prev1 = 0, prev2 = 0;
    void add(double u) {
        sum += u;
        lag0 += u * u;
        if (n >= 1) {
            lag1 += u * prev1;
        }
        if (n >= 2) {
            lag2 += u * prev2;
        }
        if (n == 0) {
            first = u;
        } else if (n == 1) {
            second = u;
        }
        beforeLast = prev1;
        last = u;
        prev2 = prev1;
        prev1 = u;
        ++n;
    }
};

// Sum of the scores u as it would vary over repeated traces: Bartlett-kernel long-run variance
// in overlapping-batch-means form. The scores sum to 0 (normal equations), so each window sum
// is its deviation. scoreAt(i) gives u_i again for the one pass over batches. Sets the
// bandwidth (batch length) and degrees of freedom it stands on.
template <typename ScoreAt>
double longRunVarianceOfSum(const ScoreSums& z, ScoreAt scoreAt, double& bandwidth, double& df,
                            double parameters) {
    const std::size_t n = z.n;
    const double nd = static_cast<double>(n);
    df = std::max(1.0, nd - parameters);
    bandwidth = 1;
    const double s00 = z.lag0, s01 = z.lag1;
    if (!(s00 > 0) || n < 4) {
        return std::max(s00, 0.0);
    }
    // Prewhitened by an AR(1) fit (Andrews and Monahan), recoloured at the end: the kernel
    // then only has to catch what the AR(1) misses, which it does with far less bias. The
    // whitened scores w_k = u_{k+1} - rho u_k (k < m) are never stored: their sums follow from
    // the lag sums of u, and the batch pass makes them again from u.
    const double rho = std::clamp(s01 / s00, -0.97, 0.97);
    const std::size_t m = n - 1;
    const double md = static_cast<double>(m);
    const double sumW = (z.sum - z.first) - rho * (z.sum - z.last);
    const double sumWW =
        (z.lag0 - z.first * z.first) - 2 * rho * z.lag1 + rho * rho * (z.lag0 - z.last * z.last);
    const double sumWW1 = (z.lag1 - z.second * z.first) - rho * z.lag2 -
                          rho * (z.lag0 - z.first * z.first - z.last * z.last) +
                          rho * rho * (z.lag1 - z.last * z.beforeLast);
    const double w0 = z.second - rho * z.first, last = z.last - rho * z.beforeLast;
    const double mean = sumW / md;
    const double w00 = sumWW - md * mean * mean;
    const double w01 = sumWW1 - mean * ((sumW - w0) + (sumW - last)) + (md - 1) * mean * mean;
    const double recolour = 1 / ((1 - rho) * (1 - rho));
    if (!(w00 > 0)) {
        return s00;
    }
    // Andrews' plug-in bandwidth for the Bartlett kernel from an AR(1) fit of what is left.
    const double r = std::clamp(w01 / w00, -0.97, 0.97);
    const double alpha = 4 * r * r / ((1 - r) * (1 - r) * (1 + r) * (1 + r));
    double b = std::ceil(1.1447 * std::cbrt(alpha * md));
    b = std::clamp(b, 1.0, std::max(1.0, std::floor(md / 3)));
    const std::size_t len = static_cast<std::size_t>(b);
    bandwidth = b;
    double perSample = w00 / md;
    if (len > 1) {
        // Overlapping batch means: the Bartlett kernel's estimate in O(n) for any bandwidth.
        // The window runs over the whitened scores; the mean comes off each window at the end.
        double uPrev = scoreAt(0);
        double window = 0;
        for (std::size_t k = 0; k < len; ++k) {
            const double u = scoreAt(k + 1);
            window += u - rho * uPrev;
            uPrev = u;
        }
        // uPrev is u_len; the leaving end starts at w_0 = u_1 - rho u_0.
        double tailPrev = scoreAt(0), tail = scoreAt(1);
        const double shift = static_cast<double>(len) * mean;
        double sumSq = (window - shift) * (window - shift);
        for (std::size_t j = 1; j + len <= m; ++j) {
            const double head = scoreAt(j + len);
            window += (head - rho * uPrev) - (tail - rho * tailPrev);
            uPrev = head;
            tailPrev = tail;
            tail = scoreAt(j + 1);
            sumSq += (window - shift) * (window - shift);
        }
        perSample = sumSq / b / (md - b + 1) * md / (md - b);
        df = std::clamp(1.5 * (md / b - 1), 1.0, std::max(1.0, nd - parameters));
    }
    // Alike neighbours are fewer independent samples: the critical value follows them.
    if (rho > 0) {
        df = std::clamp(nd * (1 - rho) / (1 + rho) - parameters, 1.0, df);
    }
    return nd * perSample * recolour;
}

// The same over scores kept in memory.
double longRunVarianceOfSum(const std::vector<double>& u, double& bandwidth, double& df,
                            double parameters) {
    ScoreSums z;
    for (const double x : u) {
        z.add(x);
    }
    return longRunVarianceOfSum(
        z, [&u](std::size_t i) { return u[i]; }, bandwidth, df, parameters);
}

// Critical value of the interval: Student's t, or the fixed-b value of the Bartlett kernel
// (Kiefer and Vogelsang) where the bandwidth is a fair share of the samples, which is larger.
double criticalValue(double df, double bandwidth, double n) {
    const double b = bandwidth > 1 && n > 0 ? std::min(bandwidth / n, 1.0) : 0;
    const double fixedB = 1.96 + 2.9694 * b + 0.4160 * b * b - 0.5324 * b * b * b;
    return std::max(studentT975(df), fixedB);
}

template <typename TimeOf> RegressionStats fitLine(TimeOf timeOf, const double* y, std::size_t n) {
    RegressionStats r;
    if (!y || n == 0) {
        return r;
    }
    r.samples = static_cast<long>(n);
    if (n < 3) {
        return r;
    }
    // Shifted by the first sample so that the sums keep their digits.
    const double t00 = timeOf(0), y00 = y[0];
    double st = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        st += timeOf(i) - t00;
        sy += y[i] - y00;
    }
    const double nd = static_cast<double>(n);
    const double tm = st / nd, ym = sy / nd;
    double stt = 0, sty = 0, syy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dt = timeOf(i) - t00 - tm, dy = y[i] - y00 - ym;
        stt += dt * dt;
        sty += dt * dy;
        syy += dy * dy;
    }
    if (!(stt > 0) || !std::isfinite(stt) || !std::isfinite(sty) || !std::isfinite(syy)) {
        return r;
    }
    const double slope = sty / stt;
    const auto scoreAt = [&](std::size_t i) {
        const double dt = timeOf(i) - t00 - tm;
        return dt * ((y[i] - y00 - ym) - slope * dt);
    };
    ScoreSums z;
    double rss = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dt = timeOf(i) - t00 - tm;
        const double e = (y[i] - y00 - ym) - slope * dt;
        rss += e * e;
        z.add(dt * e);
    }
    double bandwidth = 1, df = 1;
    const double v = longRunVarianceOfSum(z, scoreAt, bandwidth, df, 2);
    r.slope = slope;
    r.intercept = (ym + y00) - slope * (tm + t00);
    r.vod = slope * 1000;
    r.rSquared = syy > 0 ? std::max(0.0, 1 - rss / syy) : 1.0;
    r.residualRms = std::sqrt(rss / nd);
    // Never below the textbook error: a long-run variance can come out small by chance.
    const double textbook = std::sqrt(rss / (nd - 2) / stt);
    r.slopeStdError = std::max(std::sqrt(std::max(v, 0.0)) / stt, textbook);
    r.bandwidth = bandwidth;
    r.degreesOfFreedom = df;
    const double half = criticalValue(df, bandwidth, nd) * r.slopeStdError * 1000;
    r.vodLow = r.vod - half;
    r.vodHigh = r.vod + half;
    r.ok = std::isfinite(r.vod) && std::isfinite(half);
    return r;
}

// The samples left after the skipped ones, in order, so that the fit runs over plain arrays.
template <typename TimeOf>
RegressionStats fitLineSkipping(TimeOf timeOf, const double* y, std::size_t n,
                                const unsigned char* skip) {
    std::vector<double> t, d;
    for (std::size_t i = 0; i < n; ++i) {
        if (skip[i] == 0) {
            t.push_back(timeOf(i));
            d.push_back(y[i]);
        }
    }
    if (t.empty()) {
        return {};
    }
    return fitLine([&t](std::size_t i) { return t[i]; }, d.data(), t.size());
}

} // namespace

RegressionStats regression(const double* timeMs, const double* distance, std::size_t n,
                           const unsigned char* skip) {
    if (!timeMs || !distance) {
        return {};
    }
    const auto timeOf = [timeMs](std::size_t i) { return timeMs[i]; };
    return skip ? fitLineSkipping(timeOf, distance, n, skip) : fitLine(timeOf, distance, n);
}

RegressionStats regressionUniform(double t0Ms, double dtMs, const double* distance, std::size_t n,
                                  const unsigned char* skip) {
    if (!distance) {
        return {};
    }
    const auto timeOf = [t0Ms, dtMs](std::size_t i) {
        return t0Ms + static_cast<double>(i) * dtMs;
    };
    return skip ? fitLineSkipping(timeOf, distance, n, skip) : fitLine(timeOf, distance, n);
}

RegressionStats regressionWithOffsets(const double* t, const double* y, std::size_t n,
                                      const std::vector<std::size_t>& pieceStarts) {
    if (pieceStarts.size() <= 1) {
        return regression(t, y, n);
    }
    RegressionStats r;
    if (!t || !y || n < 3 || pieceStarts.front() != 0) {
        return r;
    }
    const std::size_t pieces = pieceStarts.size();
    const auto endOf = [&](std::size_t k) { return k + 1 < pieces ? pieceStarts[k + 1] : n; };
    std::vector<double> tm(pieces, 0), ym(pieces, 0);
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::size_t a = pieceStarts[k], b = endOf(k);
        if (b <= a || b > n) {
            return r;
        }
        for (std::size_t i = a; i < b; ++i) {
            tm[k] += t[i] - t[a];
            ym[k] += y[i] - y[a];
        }
        tm[k] = tm[k] / static_cast<double>(b - a) + t[a];
        ym[k] = ym[k] / static_cast<double>(b - a) + y[a];
    }
    double stt = 0, sty = 0, syy = 0;
    for (std::size_t k = 0; k < pieces; ++k) {
        for (std::size_t i = pieceStarts[k]; i < endOf(k); ++i) {
            const double dt = t[i] - tm[k], dy = y[i] - ym[k];
            stt += dt * dt;
            sty += dt * dy;
            syy += dy * dy;
        }
    }
    r.samples = static_cast<long>(n);
    const double params = static_cast<double>(pieces) + 1;
    if (!(stt > 0) || static_cast<double>(n) <= params || !std::isfinite(sty)) {
        return r;
    }
    const double slope = sty / stt;
    std::vector<double> u;
    u.reserve(n);
    ScoreSums z;
    double rss = 0;
    for (std::size_t k = 0; k < pieces; ++k) {
        for (std::size_t i = pieceStarts[k]; i < endOf(k); ++i) {
            const double dt = t[i] - tm[k];
            const double e = (y[i] - ym[k]) - slope * dt;
            rss += e * e;
            u.push_back(dt * e);
            z.add(dt * e);
        }
    }
    double bandwidth = 1, df = 1;
    const double v = longRunVarianceOfSum(
        z, [&u](std::size_t i) { return u[i]; }, bandwidth, df, params);
    const double nd = static_cast<double>(n);
    r.slope = slope;
    r.intercept = ym[0] - slope * tm[0];
    r.vod = slope * 1000;
    r.rSquared = syy > 0 ? std::max(0.0, 1 - rss / syy) : 1.0;
    r.residualRms = std::sqrt(rss / nd);
    const double textbook = std::sqrt(rss / (nd - params) / stt);
    r.slopeStdError = std::max(std::sqrt(std::max(v, 0.0)) / stt, textbook);
    r.bandwidth = bandwidth;
    r.degreesOfFreedom = df;
    const double half =
        criticalValue(df, bandwidth, static_cast<double>(u.size())) * r.slopeStdError * 1000;
    r.vodLow = r.vod - half;
    r.vodHigh = r.vod + half;
    r.ok = std::isfinite(r.vod) && std::isfinite(half);
    return r;
}

double studentT975(double df) {
    if (!(df >= 1)) {
        df = 1;
    }
    // The table to 10 degrees of freedom, linear in 1/df between its rows; above 10 the
    // Cornish-Fisher series of Abramowitz and Stegun 26.7.5 (error below 1e-4 there).
    static const double table[] = {12.706204736, 4.302652730, 3.182446305, 2.776445105,
                                   2.570581836,  2.446911851, 2.364624252, 2.306004135,
                                   2.262157163,  2.228138852};
    if (df < 10) {
        const int k = static_cast<int>(std::floor(df));
        const double a = table[k - 1], b = table[k];
        const double w = (1 / df - 1.0 / k) / (1.0 / (k + 1) - 1.0 / k);
        return a + (b - a) * w;
    }
    const double z = 1.959963984540054;
    const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z, z9 = z7 * z * z;
    const double g1 = (z3 + z) / 4;
    const double g2 = (5 * z5 + 16 * z3 + 3 * z) / 96;
    const double g3 = (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / 384;
    const double g4 = (79 * z9 + 776 * z7 + 1482 * z5 - 1920 * z3 - 945 * z) / 92160;
    const double v = df;
    return z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v);
}

TwoPointBound twoPointBound(double t1Ms, double d1, double step1, double t2Ms, double d2,
                            double step2) {
    TwoPointBound b;
    const double dt = t2Ms - t1Ms, dd = d2 - d1;
    if (dt == 0 || dd == 0 || !std::isfinite(dt) || !std::isfinite(dd)) {
        return b;
    }
    b.vod = std::fabs(dd / dt) * 1000;
    b.bound = (std::fabs(step1) + std::fabs(step2)) / std::fabs(dt) * 1000;
    b.relative = b.bound / b.vod;
    b.warning = b.relative > 0.01;
    b.ok = std::isfinite(b.vod) && std::isfinite(b.bound);
    return b;
}

double converterStep(const std::vector<double>& table, long sample) {
    const long size = static_cast<long>(table.size());
    if (sample < 0 || sample >= size) {
        return 0;
    }
    const auto at = [&](long k) { return table[static_cast<std::size_t>(k)]; };
    double step = 0;
    if (sample + 1 < size) {
        step = std::max(step, std::fabs(at(sample + 1) - at(sample)));
    }
    if (sample > 0) {
        step = std::max(step, std::fabs(at(sample) - at(sample - 1)));
    }
    return step;
}

std::string twoPointWarning(const TwoPointBound& b) {
    if (!b.ok || !b.warning) {
        return {};
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "Quantisation bound \xC2\xB1%.1f %% exceeds 1 %%",
                  b.relative * 100);
    return buf;
}

const char* trendText(Trend t) {
    switch (t) {
    case Trend::Accelerating:
        return "accelerating";
    case Trend::Decaying:
        return "decaying";
    case Trend::Steady:
        break;
    }
    return "steady";
}

Steadiness steadiness(const double* timeMs, const double* y, std::size_t n,
                      const unsigned char* skip) {
    Steadiness s;
    if (!timeMs || !y) {
        return s;
    }
    const auto used = [&](std::size_t i) { return !skip || skip[i] == 0; };
    std::size_t first = n, last = 0;
    long count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (used(i)) {
            first = std::min(first, i);
            last = i;
            ++count;
        }
    }
    if (count < 5) {
        return s;
    }
    // Time mapped onto [-1, 1] over the span keeps the quadratic well conditioned.
    const double mid = (timeMs[first] + timeMs[last]) / 2;
    const double half = (timeMs[last] - timeMs[first]) / 2;
    if (!(half > 0)) {
        return s;
    }
    const auto scaled = [&](std::size_t i) { return (timeMs[i] - mid) / half; };
    const double y00 = y[first];
    const double nd = static_cast<double>(count);
    double m1 = 0, m2 = 0, my = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (used(i)) {
            const double x = scaled(i);
            m1 += x;
            m2 += x * x;
            my += y[i] - y00;
        }
    }
    m1 /= nd;
    m2 /= nd;
    my /= nd;
    // q: the square term less its projection on 1 and s (Frisch-Waugh), so that the quadratic
    // coefficient is Σq·y / Σq² and its score is q·e.
    double sxx = 0, sxq = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (used(i)) {
            const double x = scaled(i) - m1;
            sxx += x * x;
            sxq += x * (scaled(i) * scaled(i) - m2);
        }
    }
    if (!(sxx > 0)) {
        return s;
    }
    const double beta = sxq / sxx;
    double sqq = 0, sqy = 0, sxy = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (used(i)) {
            const double x = scaled(i);
            const double q = (x * x - m2) - beta * (x - m1);
            sqq += q * q;
            sqy += q * (y[i] - y00 - my);
            sxy += (x - m1) * (y[i] - y00 - my);
        }
    }
    if (!(sqq > 0)) {
        return s;
    }
    const double c = sqy / sqq;
    // Linear term given c: regress y − c·s² on s.
    const double b = (sxy - c * sxq) / sxx;
    const double a = my - b * m1 - c * m2;
    std::vector<double> u;
    u.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = first; i <= last; ++i) {
        if (used(i)) {
            const double x = scaled(i);
            const double q = (x * x - m2) - beta * (x - m1);
            const double e = (y[i] - y00) - (a + b * x + c * x * x);
            u.push_back(q * e);
        }
    }
    double bandwidth = 1, df = 1;
    const double v = longRunVarianceOfSum(u, bandwidth, df, 3);
    const double seC = std::sqrt(std::max(v, 0.0)) / sqq;
    const double scaledFirst = scaled(first), scaledLast = scaled(last);
    // VOD of the fit: dy/dt × 1000 = (b + 2c·s) / half × 1000.
    s.vodStart = (b + 2 * c * scaledFirst) / half * 1000;
    s.vodEnd = (b + 2 * c * scaledLast) / half * 1000;
    const double meanVod = std::fabs(b / half * 1000);
    if (!(meanVod > 0) || !std::isfinite(meanVod)) {
        return s;
    }
    const double scale = 2 * (scaledLast - scaledFirst) / half * 1000 / meanVod * 100;
    s.changePercent = c * scale;
    const double halfWidth =
        criticalValue(df, bandwidth, static_cast<double>(u.size())) * seC * std::fabs(scale);
    s.changeLow = s.changePercent - halfWidth;
    s.changeHigh = s.changePercent + halfWidth;
    s.z = seC > 0 ? c / seC : (c == 0 ? 0 : std::copysign(std::numeric_limits<double>::max(), c));
    if (std::fabs(s.z) > 3 && std::fabs(s.changePercent) > 1) {
        const bool faster = (c > 0) == (b > 0);
        s.trend = faster ? Trend::Accelerating : Trend::Decaying;
    }
    s.ok = std::isfinite(s.changePercent) && std::isfinite(halfWidth);
    return s;
}

std::string steadinessText(const Steadiness& s) {
    if (!s.ok) {
        return {};
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s (VOD change %+.2f %% \xC2\xB1 %.2f %% over the span)",
                  trendText(s.trend), s.changePercent, (s.changeHigh - s.changeLow) / 2);
    return buf;
}

} // namespace VodStatistics
