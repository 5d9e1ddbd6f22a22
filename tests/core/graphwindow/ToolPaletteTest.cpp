/*
 * Checks that the palette lists its ten tools in a fixed order, that each tool key maps to its
 * message number, that a key with no tool maps to 0, and that tooltips are readable names.
 */
#include "core/graphwindow/ToolPalette.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ToolPalette, TenToolsSendTheirMessages) {
    // Case i is checked against tools()[i], so the cases must keep the palette's order; the
    // message numbers do not follow that order.
    const struct {
        const char* key;
        long message;
    } cases[] = {{"NormalMouse", 1},   {"DrawText", 8},  {"ZoomGraph", 2}, {"UnzoomGraph", 5},
                 {"ShowDataValue", 3}, {"DrawLine", 6},  {"CalcVOD", 9},   {"DrawArrow", 4},
                 {"ShowDelay", 10},    {"PrintGraph", 7}};
    ASSERT_EQ(ToolPalette::tools().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(std::string(ToolPalette::tools()[i].key), cases[i].key);
        EXPECT_EQ(ToolPalette::messageForKey(cases[i].key), cases[i].message);
    }
    // A key that no tool carries yields message 0.
    EXPECT_EQ(ToolPalette::messageForKey("Eraser"), 0);
    EXPECT_STREQ(ToolPalette::tools()[0].toolTip, "Normal Mouse");
    EXPECT_STREQ(ToolPalette::tools()[8].toolTip, "Show Delay");
}

} // namespace
