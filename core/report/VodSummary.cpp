/*
 * Computes the summary with one pass over the VODs for mean and squared deviations, then separate
 * scans for minimum and maximum. An empty list returns at once with every figure but n left NaN.
 */
#include "core/report/VodSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

VodSummary VodSummary::of(const std::vector<double>& vods) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    VodSummary s;
    s.n = vods.size();
    s.mean = s.sd = s.cvPercent = s.min = s.max = nan;
    if (vods.empty()) {
        return s;
    }
    // Welford's running mean and squared deviations: no cancellation for close VODs.
    double mean = 0, m2 = 0;
    std::size_t k = 0;
    for (double v : vods) {
        ++k;
        const double delta = v - mean;
        mean += delta / static_cast<double>(k);
        // The product uses the deviation from both the old and the updated mean. For VODs 1 and 3,
        // m2 ends at 2, so sd is sqrt(2/1) ≈ 1.41 and cvPercent ≈ 70.7.
        m2 += delta * (v - mean);
    }
    s.mean = mean;
    s.min = *std::min_element(vods.begin(), vods.end());
    s.max = *std::max_element(vods.begin(), vods.end());
    if (s.n >= 2) {
        s.sd = std::sqrt(m2 / static_cast<double>(s.n - 1));
        s.cvPercent = mean != 0 ? s.sd / std::fabs(mean) * 100 : nan;
    }
    return s;
}
