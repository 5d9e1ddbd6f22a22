/*
 * Counts the pattern's required and optional decimal places and its required integer digits,
 * rounds the magnitude to that many decimals with printf, then trims optional trailing zeros and
 * fixes up the integer digits. The sign is added last, and only when a nonzero digit remains, so
 * -0.001 with "0.0" gives "0.0", not "-0.0".
 */
#include "core/base/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <string>

std::string formatNumber(double value, const std::string& pattern) {
    const auto point = pattern.find('.');
    const std::string intPart = pattern.substr(0, point);
    const std::string decPart = point == std::string::npos ? "" : pattern.substr(point + 1);
    int required = 0, optional = 0, minInt = 0;
    // In the decimals only "0" and "#" count; in the integer part only "0" does. "0.0#" gives one
    // required decimal, one optional decimal and one integer digit.
    for (char c : decPart) {
        (c == '0' ? required : optional) += (c == '0' || c == '#') ? 1 : 0;
    }
    for (char c : intPart) {
        minInt += c == '0' ? 1 : 0;
    }
    const int decimals = required + optional;
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    }
    // Exact binary ties (0.125 to two places) round away from zero, not to even.
    const double scale = std::pow(10.0, decimals);
    double magnitude = std::fabs(value);
    const double scaled = magnitude * scale;
    // 0.125 to two places gives scaled 12.5, whose fraction is exactly 0.5, so the magnitude
    // becomes 13 / 100 = 0.13 before printf. The 9e15 bound keeps scaled where a double still
    // holds every integer.
    if (std::isfinite(scaled) && scaled < 9e15 && scaled - std::floor(scaled) == 0.5) {
        magnitude = (std::floor(scaled) + 1) / scale;
    }
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, magnitude);
    std::string text = buf;
    // Trailing optional decimals that are zero are dropped.
    if (optional > 0) {
        std::size_t keep = text.size();
        int dropped = 0;
        // No more zeros are dropped than there are optional places: with "0.0#", "1.50" becomes
        // "1.5" and "1.00" becomes "1.0".
        while (dropped < optional && text[keep - 1] == '0') {
            --keep;
            ++dropped;
        }
        text.resize(keep);
    }
    // A point left with no digits after it goes too: "#.##" with 2 gives "2.00", then "2.", then
    // "2".
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    // Integer digits: at least minInt, and a lone leading "0" disappears when none is required.
    const auto dot = text.find('.');
    std::string integer = text.substr(0, dot);
    const std::string rest = dot == std::string::npos ? "" : text.substr(dot);
    // With "#.##", 0.5 gives ".5"; with "000", 7 gives "007".
    if (minInt == 0 && integer == "0") {
        integer.clear();
    }
    while (static_cast<int>(integer.size()) < minInt) {
        integer.insert(0, "0");
    }
    text = integer + rest;
    bool allZero = true;
    for (char c : text) {
        if (c >= '1' && c <= '9') {
            allZero = false;
        }
    }
    return (value < 0 && !allZero) ? "-" + text : text;
}
