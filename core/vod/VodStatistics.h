#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How far a VOD figure can be trusted: least-squares statistics with an interval that holds
// for correlated residuals, the quantisation bound of a two-point VOD, and a test for a trend
// in VOD over a span.
//
// Plain arrays of time and distance. Times are in ms, whatever unit a data set shows (a set
// that rescales its time axis must be handed ms); distances in the channel's distance unit.
// VOD is distance units per ms × 1000: distance units per second.
//
// The 95 % interval uses a Newey-West (Bartlett kernel) long-run variance of the slope's score
// (t − t̄)·e, prewhitened by an AR(1) fit (Andrews-Monahan) and computed in its
// overlapping-batch-means form so that it costs O(n) whatever the bandwidth; the bandwidth comes
// from Andrews' AR(1) plug-in rule, and the critical value is Student's t with the fewer of the
// batch-means and the effective (AR(1)) degrees of freedom. It is never narrower than the
// textbook interval. Converter quantisation and probe steps make neighbouring residuals alike,
// which the textbook interval ignores.
namespace VodStatistics {

struct RegressionStats {
    bool ok = false;          // false: fewer than 3 usable samples, or no spread in time
    long samples = 0;         // usable samples (those not skipped)
    double slope = 0;         // distance units per ms
    double intercept = 0;     // distance at t = 0 ms
    double vod = 0;           // slope × 1000, distance units per s (keeps its sign)
    double rSquared = 0;      // 1 for a perfect fit, also for a flat perfect line
    double residualRms = 0;   // sqrt(Σe² / n), distance units
    double slopeStdError = 0; // HAC standard error of the slope, distance units per ms
    double vodLow = 0;        // 95 % interval of the VOD, distance units per s
    double vodHigh = 0;
    double bandwidth = 0; // batch length of the long-run variance, samples (1: none)
    double degreesOfFreedom = 0;

    double vodHalfWidth() const { return (vodHigh - vodLow) / 2; }
};

// Least squares of distance on time over n samples; skip (optional, n entries) marks samples to
// leave out (non-zero: skipped). Never throws; ok is false when it cannot be computed.
RegressionStats regression(const double* timeMs, const double* distance, std::size_t n,
                           const unsigned char* skip = nullptr);

// The same over a uniform time axis: sample k (from 0) lies at t0Ms + k × dtMs.
RegressionStats regressionUniform(double t0Ms, double dtMs, const double* distance, std::size_t n,
                                  const unsigned char* skip = nullptr);

// One slope with an offset per piece (a backward step of the probe between pieces): pieceStarts
// holds the index where each piece begins, ascending, the first 0 (empty: one piece). The
// interval is that of the common slope, from the scores within each piece; rSquared and
// residualRms are those of the fit with its offsets; intercept is the first piece's.
RegressionStats regressionWithOffsets(const double* timeMs, const double* distance, std::size_t n,
                                      const std::vector<std::size_t>& pieceStarts);

// 97.5 % point of Student's t with df degrees of freedom (df ≥ 1; fractional allowed).
double studentT975(double df);

// Worst case of a two-point VOD from converter quantisation: each end may be one converter step
// off, converted to distance through the table at that end's sample.
struct TwoPointBound {
    bool ok = false;      // false: equal times or no change in distance
    double vod = 0;       // |Δd / Δt| × 1000
    double bound = 0;     // ± distance units per s
    double relative = 0;  // bound / vod (0.01 is 1 %)
    bool warning = false; // relative > 1 %
};

// step1, step2: distance of one converter step at each end (converterStep).
TwoPointBound twoPointBound(double t1Ms, double d1, double step1, double t2Ms, double d2,
                            double step2);

// The larger distance change of one converter step up or down from sample value `sample` in a
// lookup table (distance per sample value). 0 for a sample outside the table.
double converterStep(const std::vector<double>& table, long sample);

// "Quantisation bound ±X.X % exceeds 1 %" for a bound with its warning, else "".
std::string twoPointWarning(const TwoPointBound& b);

enum class Trend { Steady, Accelerating, Decaying };

// "steady", "accelerating" or "decaying".
const char* trendText(Trend t);

// A trend in VOD over a span: the quadratic term of d = a + b·t + c·t², its standard error from
// the same long-run variance as the slope's. The span is "accelerating" or "decaying" when the
// term is clearly there (|z| > 3) and changes the VOD over the span by more than 1 %.
struct Steadiness {
    bool ok = false; // false: fewer than 5 usable samples
    Trend trend = Trend::Steady;
    double vodStart = 0; // VOD of the quadratic fit at the span's first and last sample
    double vodEnd = 0;
    double changePercent = 0; // (vodEnd − vodStart) / |mean VOD| × 100
    double changeLow = 0;     // 95 % interval of changePercent
    double changeHigh = 0;
    double z = 0; // quadratic term / its standard error
};

Steadiness steadiness(const double* timeMs, const double* distance, std::size_t n,
                      const unsigned char* skip = nullptr);

// "steady (VOD change +0.3 % ± 0.5 % over the span)", the verdict with its figure.
std::string steadinessText(const Steadiness& s);

} // namespace VodStatistics
