#pragma once

#include <cstddef>
#include <vector>

// Summary of a series of shots' VODs: count, mean, sample standard deviation (n - 1), its
// coefficient of variation in percent of the mean, minimum and maximum. Standard deviation and
// coefficient are NaN for fewer than two values; every figure but n is NaN for none.
struct VodSummary {
    std::size_t n = 0;
    double mean = 0, sd = 0, cvPercent = 0, min = 0, max = 0;

    static VodSummary of(const std::vector<double>& vods);
};
