#pragma once

#include <string>

// Formats a number with a pattern of the form used throughout the system's texts: digits
// before the point ("0" always written, "#" only when needed), then "." and the decimals ("0"
// always written, "#" written only when not a trailing zero), e.g. "0.0#", "#0.0####",
// "0.0000", "000". The decimal point is always "."; halves round away from zero.
std::string formatNumber(double value, const std::string& pattern);
