/*
 * Tests of the two-point calculations: regression, trapezoid integral, average and spike removal
 * over one small recording. Each test writes hand-chosen values into graph 2 through moved points
 * and removes single locations. It then checks the result against numbers worked out by hand. Most
 * calls pass their range as a later time followed by an earlier one, and still get the same
 * locations as the other way round.
 */
#include "core/analysis/TwoPointCalc.h"

#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TwoPointCalc;

namespace {

// A recording of 2000 samples at 1 MHz with the trigger at location 101 and one sub-graph
// (graph 2) over all of it. Values of chosen locations are set by moving them, so that each
// case sees exactly the distances it needs.
class CalcTest : public ::testing::Test {
protected:
    // All 2000 samples share one raw value, so any location the test does not set holds the same
    // graph value.
    void SetUp() override {
        std::vector<std::uint16_t> samples(2000, 3000);
        file = DataSetFixture::write(dir.path(), "c", samples, 100);
        // One event graph, from -0.1 ms to 1.8 ms, covers the whole recording; it becomes graph 2,
        // which every calculation below uses.
        SettingsValues::writeIniStr(file, "settings", "NrEventGraphs", "1");
        DataSetFixture::addSection(file, "Event1",
                                   {{"StartTimeInMilliSec", "-0.1"}, {"EndTimeMilliSec", "1.8"}});
        ASSERT_TRUE(DataSetRegistry::openDataSet(file, true));
        // Index 1 is the only set opened, so it is the one just written.
        ds = DataSetRegistry::dataSet(1);
    }
    double t(long location) const { return ds->timeOfLocation(location); }
    // Consecutive values go to consecutive locations from first on, as moved points of graph 2.
    void setValues(long first, const std::vector<double>& values) {
        for (std::size_t k = 0; k < values.size(); ++k) {
            ds->storeMovedPtAtLocation(2, first + static_cast<long>(k), values[k]);
        }
    }
    void remove(long location) { ds->storeRemovedPt(t(location), 2, 1); }
    double dt() const { return ds->pointInterval(); }

    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
    std::string file;
    DataSet* ds = nullptr;
};

TEST_F(CalcTest, RegressionOverSamplesOnAStraightLine) {
    std::vector<double> line;
    for (long i = 500; i < 520; ++i) {
        // The values lie exactly on y = 5t + 2, so the regression must give back slope 5 and
        // intercept 2.
        line.push_back(5 * t(i) + 2);
    }
    setValues(500, line);
    bool ok = false;
    double average = 0, slope = 0, intercept = 0;
    long samples = 0;
    // Locations 500 to 519 inclusive give 20 samples.
    getSlopeInterceptAverage(*ds, ok, t(519), t(500), 2, average, slope, intercept, &samples);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(slope, 5, 1e-9);
    EXPECT_NEAR(intercept, 2, 1e-9);
    EXPECT_EQ(samples, 20);

    // An outlier inside the range changes the slope; removing it gives the line back.
    setValues(510, {100});
    // The value 100 at location 510 lies far from the line.
    getSlopeInterceptAverage(*ds, ok, t(500), t(519), 2, average, slope, intercept, &samples);
    EXPECT_GT(std::fabs(slope - 5), 0.1);
    remove(510);
    getSlopeInterceptAverage(*ds, ok, t(500), t(519), 2, average, slope, intercept, &samples);
    EXPECT_NEAR(slope, 5, 1e-9);
    // With 510 removed, 19 of the 20 locations remain, and all of them are back on the line.
    EXPECT_EQ(samples, 19);
}

TEST_F(CalcTest, RegressionNeedsTwoUsableSamples) {
    setValues(600, {1.0, 3.0});
    bool ok = true;
    double average = 0, slope = 0, intercept = 0;
    // The end time stays short of location 601, so only location 600 is in range.
    getSlopeInterceptAverage(*ds, ok, t(600), t(600) + 0.0002, 2, average, slope, intercept);
    EXPECT_FALSE(ok); // one location
    getSlopeInterceptAverage(*ds, ok, t(600), t(601), 2, average, slope, intercept);
    ASSERT_TRUE(ok);
    // The rise is 3 - 1 = 2 over one point interval; the average of 1 and 3 is 2.
    EXPECT_NEAR(slope, 2.0 / dt(), 1e-6);
    EXPECT_DOUBLE_EQ(average, 2.0);
    remove(601);
    getSlopeInterceptAverage(*ds, ok, t(600), t(601), 2, average, slope, intercept);
    // With 601 removed, only one usable sample is left, too few for a line.
    EXPECT_FALSE(ok);
}

TEST_F(CalcTest, IntegralTrapezoidsAndGaps) {
    const double step = dt();
    const struct {
        const char* name;
        std::vector<double> values;
        std::vector<long> removed; // offsets into values
        double expected;
    } cases[] = {
        {"two locations, one trapezoid", {2, 4}, {}, step * 3},
        {"middle removed: one trapezoid two steps wide", {2, 7, 4}, {1}, step * (2 + 4)},
        {"first removed: starts from 0", {9, 4, 6}, {0}, step * 2 * 2 + step * 5},
        {"removed at the very end add nothing", {2, 4, 8}, {2}, step * 3},
    };
    // Each case starts 50 locations after the last, so earlier cases' values and removals never
    // reach it.
    long base = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setValues(base, c.values);
        for (long r : c.removed) {
            remove(base + r);
        }
        bool ok = false;
        double result = 0, end = 0;
        const long last = base + static_cast<long>(c.values.size()) - 1;
        calculateIntegral2pts(*ds, 2, t(last), t(base), false, result, ok, end);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(result, c.expected, 1e-12);
        // The reported end is the last location's time even when that location is removed.
        EXPECT_NEAR(end, t(last), 1e-12);
        base += 50;
    }
    bool ok = true;
    double result = 0, end = 0;
    // A range of zero width holds no location, so the call fails and says so.
    calculateIntegral2pts(*ds, 2, t(900), t(900), false, result, ok, end);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ui.messages().back(), "Error - no points found in current range. ");
}

TEST_F(CalcTest, IntegralStopsAtTheBaseline) {
    setValues(800, {5, 3, 0, 4});
    bool ok = false;
    double result = 0, end = 0;
    // With the baseline stop on, the sum ends at the first value of 0: (5 + 3) / 2 = 4 steps, then
    // (3 + 0) / 2 = 1.5. The end is then location 802, two steps after 800.
    calculateIntegral2pts(*ds, 2, t(800), t(803), true, result, ok, end);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(result, dt() * (4 + 1.5), 1e-12);
    EXPECT_NEAR(end, t(800) + 2 * dt(), 1e-12);

    setValues(850, {0, 3, 4});
    // A start value of 0 is refused, with the message below.
    calculateIntegral2pts(*ds, 2, t(850), t(852), true, result, ok, end);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ui.messages().back(), "Please choose a start time with a positive Y value.");
}

TEST_F(CalcTest, AverageOfTheUsableLocations) {
    setValues(1000, {2, 4, 100, 6});
    remove(1002);
    bool ok = false;
    double avg = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Location 1002 is removed, so the 100 there is skipped: (2 + 4 + 6) / 3 = 4.
    getAverage(*ds, 2, t(1003), t(1000), avg, ok, x1, x2, y1, y2, false);
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(avg, 4.0);
    EXPECT_DOUBLE_EQ(x1, t(1000));
    EXPECT_DOUBLE_EQ(y2, 6.0);
    // A removed last location reports the last value taken before it.
    getAverage(*ds, 2, t(1000), t(1002), avg, ok, x1, x2, y1, y2, false);
    // The range ends at the removed 1002, so y2 is the 4 at 1001 and the average is (2 + 4) / 2 =
    // 3.
    EXPECT_DOUBLE_EQ(y2, 4.0);
    EXPECT_DOUBLE_EQ(avg, 3.0);

    // A one-location range fails.
    getAverage(*ds, 2, t(1000), t(1000), avg, ok, x1, x2, y1, y2, false);
    EXPECT_FALSE(ok);
    remove(1100);
    remove(1101);
    getAverage(*ds, 2, t(1100), t(1101), avg, ok, x1, x2, y1, y2, false);
    // Both locations of this range are removed, so nothing usable is left.
    EXPECT_FALSE(ok);

    // The whole recording leaves out its first two and last two locations.
    setValues(1, {1000, 1000});
    // The 1000s at locations 1, 2, 1999 and 2000 would pull the average far up if the
    // whole-recording range took them in.
    setValues(1999, {1000, 1000});
    getAverage(*ds, 2, 0, 0, avg, ok, x1, x2, y1, y2, true);
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(x1, t(3));
    EXPECT_DOUBLE_EQ(x2, t(1998));
    const double v = ds->graphTable(2)[3000];
    // Locations 3 to 1998 are 1996. Less removed 1002, 1100 and 1101, that leaves 1993, of which
    // 2, 4 and 6 were set and 1990 keep the value of raw 3000.
    EXPECT_NEAR(avg, (v * 1990 + 2 + 4 + 6) / 1993, 1e-9);
}

TEST_F(CalcTest, RemoveSpikesRaisesEveryDip) {
    // The examination runs two locations past the stop time's location.
    setValues(1200, {1, 2, 5, 3, 4, 6, 5});
    // Locations 1200 to 1206 are examined. The dips are 3 after 5, 4 after 5 and 5 after 6, so 3
    // are counted.
    EXPECT_EQ(removeSpikes(*ds, 2, t(1200), t(1204), 0, 1), 3);
    // Only the 7 moved points of the set-up are stored, so this call with 0 and 1 changed no
    // value.
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "Moved", ""), "7"); // only the set-up
    EXPECT_EQ(removeSpikes(*ds, 2, t(1200), t(1204), 3, 2), 3);
    // Each dip has been raised to the highest value before it.
    const double expected[] = {1, 2, 5, 5, 5, 6, 6};
    for (long k = 0; k < 7; ++k) {
        double v = 0;
        ASSERT_TRUE(ds->locationValue(2, 1200 + k, v));
        EXPECT_EQ(v, expected[k]) << k;
    }
    // After raising, nothing dips any more, so the count is 0.
    EXPECT_EQ(removeSpikes(*ds, 2, t(1200), t(1204), 0, 1), 0);

    // A removed location neither counts nor sets the reference.
    setValues(1300, {1, 9, 2, 3});
    remove(1301);
    // Had the removed 9 set the reference, 2 and 3 would count as dips.
    EXPECT_EQ(removeSpikes(*ds, 2, t(1300), t(1301), 0, 1), 0);
}

} // namespace
