/*
 * Checks GraphView's range helpers as pure functions over Range values: the padding a first
 * display adds, the y padding a zoom adds, the y limits a channel graph is widened to, and the
 * title proposed when saving a view. Each takes numbers in and gives numbers or text back, so no
 * graph or window is built.
 */
#include "core/graph/GraphView.h"

#include <gtest/gtest.h>

using GraphView::Range;

namespace {

// Y is padded by 3% of its span (10 gives 0.3) and a flat span by 0.001 on each side; a channel
// graph pads time the same way (1000 gives 30), while a sub-graph keeps its time range.
TEST(GraphView, FirstDisplayPadding) {
    const struct {
        const char* name;
        Range data;
        bool sub;
        Range shown;
    } cases[] = {
        {"flat values", {0, 10, 5, 5}, true, {0, 10, 4.999, 5.001}},
        {"sub-graph keeps its time range", {100, 200, 0, 10}, true, {100, 200, -0.3, 10.3}},
        {"channel graph pads time", {0, 1000, 0, 10}, false, {-30, 1030, -0.3, 10.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Range r = GraphView::firstDisplayRange(c.data, c.sub);
        EXPECT_DOUBLE_EQ(r.xmin, c.shown.xmin);
        EXPECT_DOUBLE_EQ(r.xmax, c.shown.xmax);
        EXPECT_NEAR(r.ymin, c.shown.ymin, 1e-12);
        EXPECT_NEAR(r.ymax, c.shown.ymax, 1e-12);
    }
}

// Padding of 3% of the new span (7 - 2 = 5 gives 0.15) is added only when the zoom narrows y
// clearly; an unchanged y, or a top lowered only from 10 to 9.9, is used as given, and x is not
// padded.
TEST(GraphView, ZoomPadsYOnlyWhenYNarrowed) {
    const Range level{0, 100, 0, 10};
    const Range onlyX = GraphView::zoomedRange(level, {20, 30, 0, 10});
    EXPECT_DOUBLE_EQ(onlyX.ymin, 0);
    EXPECT_DOUBLE_EQ(onlyX.ymax, 10);
    const Range halved = GraphView::zoomedRange(level, {20, 30, 2, 7});
    EXPECT_DOUBLE_EQ(halved.ymin, 2 - 0.15);
    EXPECT_DOUBLE_EQ(halved.ymax, 7 + 0.15);
    EXPECT_DOUBLE_EQ(halved.xmin, 20);
    const Range slightly = GraphView::zoomedRange(level, {20, 30, 0, 9.9});
    EXPECT_DOUBLE_EQ(slightly.ymax, 9.9);
}

// A minimum of 0 or more drops to -1 and a maximum below 1 rises to 1; limits already past those
// stay as they are.
TEST(GraphView, ChannelGraphYLimits) {
    const struct {
        double ymin, ymax, shownMin, shownMax;
    } cases[] = {{0, 0.5, -1, 1}, {-3, 0.5, -3, 1}, {0.2, 7, -1, 7}, {-3, 5, -3, 5}};
    for (const auto& c : cases) {
        double lo = c.ymin, hi = c.ymax;
        GraphView::channelGraphYLimits(lo, hi);
        EXPECT_EQ(lo, c.shownMin);
        EXPECT_EQ(hi, c.shownMax);
    }
}

// The start time is written with two decimals between VOD and ms, and negatives keep their sign.
TEST(GraphView, SaveAsProposesTheViewsStartTime) {
    EXPECT_EQ(GraphView::defaultSubGraphTitle(12.344), " VOD 12.34 ms");
    EXPECT_EQ(GraphView::defaultSubGraphTitle(0.004), " VOD 0.00 ms");
    EXPECT_EQ(GraphView::defaultSubGraphTitle(-1.5), " VOD -1.50 ms");
}

} // namespace
