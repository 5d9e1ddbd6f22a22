/*
 * Checks that the zoom history keeps at most MaxLevel zooms above a fixed level 0. The oldest
 * zooms are dropped on overflow, unzooming walks back to level 0, and a reset to the full range
 * empties it.
 */
#include "core/graphwindow/ZoomHistory.h"

#include <gtest/gtest.h>

using GraphView::Range;

namespace {

TEST(ZoomHistory, KeepsFortyLevelsAndLevelZero) {
    ZoomHistory h;
    h.reset({0, 100, 0, 10});
    for (int i = 1; i <= 45; ++i) {
        h.push({static_cast<double>(i), 100, 0, 10});
    }
    EXPECT_EQ(h.count(), ZoomHistory::MaxLevel);
    EXPECT_EQ(h.level(0).xmin, 0) << "the full range stays";
    EXPECT_EQ(h.level(40).xmin, 45);
    // Of the pushes with xmin 1 to 45, only the last forty survive (6 to 45), so level 1 holds 6.
    EXPECT_EQ(h.level(1).xmin, 6) << "the oldest zooms were dropped";
    Range r;
    int steps = 0;
    // unzoom answers false once only level 0 is left, and r then holds the full range.
    while (h.unzoom(r)) {
        ++steps;
    }
    EXPECT_EQ(steps, 40);
    EXPECT_EQ(r.xmin, 0);
    EXPECT_FALSE(h.unzoom(r));
    h.push({7, 9, 1, 2});
    EXPECT_EQ(h.resetToFullRange().xmax, 100);
    EXPECT_EQ(h.count(), 0);
}

} // namespace
