/*
 * Checks formatNumber against patterns in which 0 forces a digit and # shows one only when needed.
 */
#include "core/base/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

// Halves round away from zero: 0.125 gives "0.13", -0.125 gives "-0.13" and 12.5 gives "13". A
// negative value that rounds to zero loses its sign, as -0.04 does.
TEST(NumberFormat, PatternsOfTheSystemsTexts) {
    const struct {
        double value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {12.5, "0.0#", "12.5"},
        {12, "0.0#", "12.0"},
        {12.345678, "0.0#", "12.35"},
        {0.125, "0.00", "0.13"},
        {-0.125, "0.00", "-0.13"},
        {1234.5, "#0.0", "1234.5"},
        {-0.04, "#0.0", "0.0"},
        {12.344, "#0.00", "12.34"},
        {3.14159, "0.0###", "3.1416"},
        {2, "0.0###", "2.0"},
        {1.5, "0.000000", "1.500000"},
        {7, "000", "007"},
        {1000, "000", "1000"},
        {0.5, "#.##", ".5"},
        {-3.25, "0.0####", "-3.25"},
        {99.95, "##0.0", "100.0"},
        {12.5, "0", "13"},
        {-1e-9, "0.0", "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(formatNumber(c.value, c.pattern), c.text);
    }
}

} // namespace
