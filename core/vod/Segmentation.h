#pragma once

#include <cstddef>
#include <vector>

// Exact segmentation of a run of samples into straight lines: least-squares line costs of any
// run in O(1) from prefix sums, and optimal partitioning with a penalty per line (PELT pruning).
//
// Times in ms, distances in any unit. Indices handed to LineCosts and answered by partition are
// local: 0 is the first sample of the span the costs were built over.
namespace Segmentation {

// Samples of the shortest straight line partition makes.
constexpr std::size_t kMinSegment = 3;

// Least-squares line costs of any run of samples in O(1), from weighted prefix sums in the
// span's own origin (long double keeps the digits a million samples need).
class LineCosts {
public:
    // Samples from..to-1 of t and y; a sample whose skip entry is non-zero is left out of every
    // sum. t, y and skip must hold at least `to` entries; nothing is kept of them.
    LineCosts(const double* t, const double* y, const std::vector<unsigned char>& skip,
              std::size_t from, std::size_t to);

    struct Line {
        bool ok = false; // false: no spread in time
        double weight = 0;
        double slope = 0; // per ms
        double meanT = 0; // absolute ms
        double meanY = 0;
        double stt = 0, sty = 0, rss = 0;
        double at(double tMs) const { return meanY + slope * (tMs - meanT); }
    };

    // Residual sum of squares of the line over local samples a..b-1; +inf with fewer than 3
    // used.
    double cost(std::size_t a, std::size_t b) const;

    // The line over local samples a..b-1; not ok with fewer than 2 used.
    Line line(std::size_t a, std::size_t b) const;

private:
    struct Sums {
        long double w = 0, t = 0, y = 0, tt = 0, ty = 0, yy = 0;
    };
    Sums diff(std::size_t a, std::size_t b) const;
    double t0_, y0_;
    std::vector<Sums> p_;
};

// Optimal partitioning of local samples 0..n-1 into straight lines of at least minSegment
// samples, each line costing its residual sum of squares plus penalty. Answers the cut
// positions in order, 0 and n included; {0, n} when no partition has a finite cost.
std::vector<std::size_t> partition(const LineCosts& costs, std::size_t n, double penalty,
                                   std::size_t minSegment = kMinSegment);

} // namespace Segmentation
