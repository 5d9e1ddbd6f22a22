#pragma once

#include <string>

// The fixed number patterns of the exports, written without allocating: one integer digit at
// least ("0."), `required` decimals always and up to `optional` more decimals that are written
// only when they are not trailing zeros ("0.0000" is 4 + 0, "0.0###" is 1 + 3). The text is the
// same, character for character, as formatNumber gives for the same pattern: halves away from
// zero, "." as the decimal point, no sign on a value that shows as zero. Values too large for
// the fast path, infinities and not-a-numbers are handed to formatNumber.
namespace FastNumberFormat {

// At most 9 decimals in all.
void append(std::string& out, double value, int required, int optional);
std::string text(double value, int required, int optional);

} // namespace FastNumberFormat
