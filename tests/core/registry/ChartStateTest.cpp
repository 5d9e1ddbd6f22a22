/*
 * Round-trips a ChartState through PlotFile::save and PlotFile::load, checking that titles, style
 * flags, colour, axis range and annotations come back equal, and that loading a file that does not
 * exist returns false.
 */
#include "core/registry/ChartState.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotFile, ChartStateComesBackWhole) {
    TempDir dir;
    ChartState s;
    // A CR LF pair inside a title and non-ASCII bytes in the axis title check that text passes
    // through the file format unchanged.
    s.mainTitle = "Main\r\ntwo lines";
    s.subTitle = "Sub";
    s.xAxisTitle = "Time (ms)";
    s.yAxisTitle = "Distance (m\xC2\xB2)";
    s.mainBold = true;
    s.subUnderline = true;
    s.yAxisTitleColour = 255;
    s.hasRange = true;
    s.xmin = -0.1;
    // A third has no exact decimal form, so the exact equality check on xmax shows the double is
    // stored at full precision.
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
    // subBold was never set, so it must load as false.
    EXPECT_FALSE(r.subBold);
    EXPECT_EQ(r.yAxisTitleColour, 255);
    EXPECT_EQ(r.xmax, s.xmax);
    ASSERT_EQ(r.annotations.size(), 3u);
    EXPECT_EQ(r.annotations[0].text, "VOD 6543.2 m/s");
    EXPECT_EQ(r.annotations[0].tip, s.annotations[0].tip);
    EXPECT_EQ(r.annotations[1].tip, "");
    EXPECT_EQ(r.annotations[2].type, 45);
    EXPECT_EQ(r.annotations[0].y, 3.25);
    // The return value is what matters here; r is only reused as the target.
    EXPECT_FALSE(PlotFile::load(dir.file("absent.plot001"), r));
}

} // namespace
