#pragma once

#include <array>
#include <string>

// The four fields of the axis limits dialog, in the order minimum X, minimum Y, maximum X,
// maximum Y.
namespace AxisLimitFields {

// A limit as the dialog shows it ("#0.0####").
std::string limitText(double value);

// Parses the fields in order, accepting "." or "," as the decimal separator. On the first
// field that is not a number answers false with its message ("Error in minimum X value." ...)
// and leaves values unchanged.
bool parse(const std::array<std::string, 4>& fields, std::array<double, 4>& limits,
            std::string& message);

} // namespace AxisLimitFields
