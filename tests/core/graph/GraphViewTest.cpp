#include "core/graph/GraphView.h"
#include "core/registry/ChartState.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using GraphView::Range;

namespace {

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

TEST(PlotFile, ChartStateComesBackWhole) {
    TempDir dir;
    ChartState s;
    s.mainTitle = "Main\r\ntwo lines";
    s.subTitle = "Sub";
    s.xAxisTitle = "Time (ms)";
    s.yAxisTitle = "Distance (m\xC2\xB2)";
    s.mainBold = true;
    s.subUnderline = true;
    s.yAxisTitleColour = 255;
    s.hasRange = true;
    s.xmin = -0.1;
    s.xmax = 1.0 / 3.0;
    s.ymin = -2;
    s.ymax = 18.25;
    s.annotations = {
        {0, 0.5, 3.25, "VOD 6543.2 m/s", 255, 1, "6543.2 m/s \xC2\xB1 3.1\r\nR\xC2\xB2 0.9999"},
        {38, 0.1, 1, "", 0, 1, ""},
        {45, 0.2, 2, "", 0, 1, ""}};
    ASSERT_TRUE(PlotFile::save(dir.file("t.plot001"), s));
    ChartState r;
    ASSERT_TRUE(PlotFile::load(dir.file("t.plot001"), r));
    EXPECT_EQ(r.mainTitle, s.mainTitle);
    EXPECT_EQ(r.yAxisTitle, s.yAxisTitle);
    EXPECT_TRUE(r.mainBold);
    EXPECT_TRUE(r.subUnderline);
    EXPECT_FALSE(r.subBold);
    EXPECT_EQ(r.yAxisTitleColour, 255);
    EXPECT_EQ(r.xmax, s.xmax);
    ASSERT_EQ(r.annotations.size(), 3u);
    EXPECT_EQ(r.annotations[0].text, "VOD 6543.2 m/s");
    EXPECT_EQ(r.annotations[0].tip, s.annotations[0].tip);
    EXPECT_EQ(r.annotations[1].tip, "");
    EXPECT_EQ(r.annotations[2].type, 45);
    EXPECT_EQ(r.annotations[0].y, 3.25);
    EXPECT_FALSE(PlotFile::load(dir.file("absent.plot001"), r));
}

} // namespace
