#include "core/analysis/FastNumberFormat.h"

#include "core/base/NumberFormat.h"

#include <cmath>
#include <cstdint>

namespace FastNumberFormat {

namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr std::uint64_t kIntPow10[] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};
// Below this the rounded-up tie of formatNumber prints back as the same digits, so the integer
// arithmetic here gives its text exactly.
constexpr double kFastLimit = 1e15;

std::string pattern(int required, int optional) {
    return "0." + std::string(static_cast<std::size_t>(required), '0') +
           std::string(static_cast<std::size_t>(optional), '#');
}

} // namespace

void append(std::string& out, double value, int required, int optional) {
    const int decimals = required + optional;
    const double magnitude = std::fabs(value);
    const bool usable = required >= 0 && optional >= 0 && decimals <= 9;
    const double scale = usable ? kPow10[decimals] : 1.0;
    const double scaled = magnitude * scale;
    if (!usable || !(scaled < kFastLimit)) {
        out += formatNumber(value, pattern(required, optional));
        return;
    }
    // formatNumber rounds a scaled value that is a binary tie up and lets the C library round
    // anything else correctly; the exact product is scaled + error.
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    std::uint64_t n = static_cast<std::uint64_t>(whole);
    if (fraction == 0.5) {
        ++n;
    } else {
        const double error = std::fma(magnitude, scale, -scaled);
        if ((fraction - 0.5) + error > 0) {
            ++n;
        }
    }

    char buf[40];
    char* end = buf + sizeof buf;
    char* p = end;
    std::uint64_t decimalsPart = n % kIntPow10[decimals];
    std::uint64_t integerPart = n / kIntPow10[decimals];
    int keep = decimals;
    while (keep > required && decimalsPart % 10 == 0) {
        decimalsPart /= 10;
        --keep;
    }
    for (int i = 0; i < keep; ++i) {
        *--p = static_cast<char>('0' + decimalsPart % 10);
        decimalsPart /= 10;
    }
    if (keep > 0) {
        *--p = '.';
    }
    do {
        *--p = static_cast<char>('0' + integerPart % 10);
        integerPart /= 10;
    } while (integerPart != 0);
    if (value < 0 && n != 0) {
        *--p = '-';
    }
    out.append(p, static_cast<std::size_t>(end - p));
}

std::string text(double value, int required, int optional) {
    std::string out;
    append(out, value, required, optional);
    return out;
}

} // namespace FastNumberFormat
