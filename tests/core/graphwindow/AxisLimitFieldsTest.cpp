/*
 * Checks AxisLimitFields::parse and limitText. parse reads the four fields in the order minimum X,
 * minimum Y, maximum X, maximum Y, and accepts "." or "," as the decimal separator. The first
 * field that fails sets its message and returns false, and the values stay untouched. limitText
 * prints a limit with at most five significant digits but always at least one decimal.
 */
#include "core/graphwindow/AxisLimitFields.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(AxisLimitFields, ParsesInOrderWithEitherDecimalSeparator) {
    const struct {
        const char* name;
        std::array<std::string, 4> fields;
        const char* message;
    } cases[] = {
        {"point and comma", {"12.5", "12,5", "-3", "1e2"}, ""},
        {"letters in maximum Y", {"1", "2", "3", "abc"}, "Error in maximum Y value."},
        {"the first failure wins", {"x", "2", "3", "abc"}, "Error in minimum X value."},
        {"empty minimum Y", {"1", "", "3", "4"}, "Error in minimum Y value."},
        {"two numbers in maximum X", {"1", "2", "3 4", "5"}, "Error in maximum X value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The -7 fill shows whether parse wrote anything. On failure v[0] must still be -7.
        std::array<double, 4> v{-7, -7, -7, -7};
        std::string message;
        const bool ok = AxisLimitFields::parse(c.fields, v, message);
        EXPECT_EQ(message, c.message);
        // A case counts as passing when its expected message is empty.
        EXPECT_EQ(ok, *c.message == '\0');
        if (ok) {
            EXPECT_EQ(v[0], 12.5);
            EXPECT_EQ(v[1], 12.5);
            EXPECT_EQ(v[3], 100);
        } else {
            EXPECT_EQ(v[0], -7) << "nothing changes";
        }
    }
    EXPECT_EQ(AxisLimitFields::limitText(12.5), "12.5");
    // -0.123456789 is printed with five significant digits as -0.12346, and 7 gets a ".0".
    EXPECT_EQ(AxisLimitFields::limitText(-0.123456789), "-0.12346");
    EXPECT_EQ(AxisLimitFields::limitText(7), "7.0");
}

} // namespace
