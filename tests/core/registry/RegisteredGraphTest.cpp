/*
 * Tests Graph through sets opened in DataSetRegistry. The fixture writes a recording with one
 * event sub-graph and opens it; the recording shell then holds the channel graph's window first
 * and the sub-graph's window second. Tests check captions and chart strings, numeric and string
 * queries by code, and when a range change asks for new points. They also cover removing and
 * moving points with their write-back to the set file, errors for out-of-range point indexes, and
 * axis limits saved as event start and end times.
 */
#include "core/graph/Graph.h"

#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class GraphTest : public ::testing::Test {
protected:
    // A recording of n samples at 1 MHz with the trigger at location 101, and one sub-graph
    // over locations first..last.
    DataSet*
    openWithSubGraph(std::size_t n, long first, long last,
                     const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        std::vector<std::uint16_t> samples(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Values step by 7919 modulo 2500 from 1000, so they vary from sample to sample and
            // stay within 1000..3499.
            samples[i] = static_cast<std::uint16_t>(1000 + (i * 7919) % 2500);
        }
        file = DataSetFixture::write(dir.path(), "T5", samples, 100);
        SettingsValues::writeIniStr(file, "settings", "NrEventGraphs", "1");
        std::vector<std::pair<std::string, std::string>> keys = extra;
        // Locations become milliseconds relative to location 101 at 1 MHz: first 1001 gives (1001
        // - 101) / 1000 = 0.9 ms, which the xMin check reads back, and last 2000 gives (2000 -
        // 102) / 1000 = 1.898 ms.
        keys.push_back({"StartTimeInMilliSec", std::to_string((first - 101) / 1000.0)});
        keys.push_back({"EndTimeMilliSec", std::to_string((last - 102) / 1000.0)});
        keys.push_back({"EventTitle", "Column"});
        DataSetFixture::addSection(file, "Event1", keys);
        if (!DataSetRegistry::openDataSet(file, true)) {
            return nullptr;
        }
        // The set just opened is the newest, so its number equals the count.
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }

    TempDir dir;
    std::string file;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
};

TEST_F(GraphTest, ChannelAndSubGraphSetUp) {
    DataSet* ds =
        openWithSubGraph(5000, 1001, 2000, {{"YS", "T"}, {"Y1", "-2,5"}, {"Y2", "40"}});
    ASSERT_NE(ds, nullptr);
    RecordingGraphWindow* channel = shell.windows()[0];
    RecordingGraphWindow* sub = shell.windows()[1];
    EXPECT_EQ(channel->caption(), "Original VOD");
    EXPECT_EQ(channel->chartString(222), "QuenloII VOD Data");
    EXPECT_EQ(channel->chartString(224), "Time (ms)");
    EXPECT_EQ(channel->chartString(225), "Distance (m)");
    EXPECT_EQ(channel->setDataYmin, -1); // distances start at 0
    EXPECT_EQ(sub->rootCaption(), "Column");
    EXPECT_EQ(sub->setDataYmin, -2.5);
    EXPECT_EQ(sub->setDataYmax, 40);
    EXPECT_DOUBLE_EQ(sub->xMin(), 0.9);
    EXPECT_EQ(sub->pointCount(), 1000);
    // Only the sub-graph loads a plot file, named after the set with the .plot001 suffix; the
    // channel graph's is empty.
    EXPECT_EQ(sub->plotFileLoaded(), dir.file("T5.plot001"));
    EXPECT_EQ(channel->plotFileLoaded(), "");
    const std::string info = ds->graph(2)->currentFileInfo();
    EXPECT_EQ(info, file + "  VOD test  10.0 ohms/m");
    // Reopening after changing the unit resistance shows that currentFileInfo takes the value read
    // at open time, with 12,5 shown as 12.5.
    SettingsValues::writeIniStr(file, "Channel1", "Unit resistance", "12,5");
    DataSetRegistry::closeAllDataSets();
    ds = DataSetRegistry::openDataSet(file, true) ? DataSetRegistry::dataSet(1) : nullptr;
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->graph(1)->currentFileInfo(), file + "  VOD test  12.5 ohms/m");
}

TEST_F(GraphTest, QueriesAndAnnotationNumbers) {
    DataSet* ds = openWithSubGraph(3000, 1001, 2000);
    ASSERT_NE(ds, nullptr);
    Graph* g = ds->graph(2);
    EXPECT_EQ(g->graphValue(211), 1);
    // Unknown codes such as 0 and 999 give 0 rather than an error.
    EXPECT_EQ(g->graphValue(0), 0);
    EXPECT_EQ(g->graphValue(999), 0);
    EXPECT_EQ(g->getGraphString(227), "m");
    EXPECT_EQ(g->vodUnits(), "m/s");
    EXPECT_EQ(g->quantityUnitText(), "Distance (m)");
    // Each call hands out the next number, so repeated calls count up.
    EXPECT_EQ(g->nextAnnotationNr(), 1);
    EXPECT_EQ(g->nextAnnotationNr(), 2);
    EXPECT_EQ(g->getJpgFileName(), dir.file("T5_C1G02.jpg"));
    // An unreadable length unit falls back to the text Unknown m or ft.
    SettingsValues::writeIniStr(file, "settings", "Length unit for unit resistance", "no data");
    EXPECT_EQ(g->yUnits(), "Unknown m or ft");
}

TEST_F(GraphTest, ReplotOnlyWhenTheCachedSeriesCannotShowTheRange) {
    // Per the case names, 20000 points are cached unthinned, so narrowing to 1..2 ms needs no new
    // data, while 40000 points must be fetched again.
    const struct {
        const char* name;
        long locations;
        bool replots;
    } cases[] = {{"20000 unthinned points", 20000, false}, {"40000 points", 40000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet* ds = openWithSubGraph(static_cast<std::size_t>(c.locations) + 2000, 1001,
                                          1000 + c.locations);
        ASSERT_NE(ds, nullptr);
        Graph* g = ds->graph(2);
        ASSERT_EQ(g->plotCount(), c.locations);
        RecordingGraphWindow* w = shell.windows().back();
        const int before = w->resetDataCalls();
        g->resetPlotPtsChannel(1.0, 2.0, false, true);
        EXPECT_EQ(w->resetDataCalls() - before, c.replots ? 1 : 0);
        // Outside the cached range it always asks for new points.
        g->resetPlotPtsChannel(-0.05, 2.0, false, true);
        EXPECT_EQ(w->resetDataCalls() - before, c.replots ? 2 : 1);
        // Closing between cases keeps only one set open at a time.
        DataSetRegistry::closeAllDataSets();
    }
}

TEST_F(GraphTest, RemovingAndMovingPlottedPoints) {
    DataSet* ds = openWithSubGraph(3000, 1001, 2000);
    ASSERT_NE(ds, nullptr);
    Graph* g = ds->graph(2);
    double x = 0, y = 0, x2 = 0, y2 = 0;
    g->get2Pts(10, 20, x, y, x2, y2);
    // Removing stores Graph::RemovedMarker as the plotted Y, flags the location in the set, and
    // records 1 under Removed in the Event1 section.
    g->removePt(x, 10);
    EXPECT_EQ(g->Y()[10], Graph::RemovedMarker);
    EXPECT_TRUE(ds->locationRemoved(2, ds->locationOfTime(x)));
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "Removed", ""), "1");
    // Moving replaces both X and Y at index 20 and stores 99.5 as the value of that location in
    // the set.
    g->movePt(x2, 99.5, 20);
    EXPECT_EQ(g->Y()[20], 99.5);
    EXPECT_EQ(g->X()[20], x2);
    double moved = 0;
    ASSERT_TRUE(ds->locationValue(2, ds->locationOfTime(x2), moved));
    EXPECT_EQ(moved, 99.5);
    // Index 0, index 1001 just past the 1000 plotted points, and a negative index must each throw
    // NumberedError number 9.
    for (long bad : {0L, 1001L, -3L}) {
        SCOPED_TRACE(bad);
        try {
            g->get1Pt(bad, x, y);
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
}

TEST_F(GraphTest, AxisLimitsAndStartEndTimes) {
    DataSet* ds = openWithSubGraph(3000, 1001, 2000);
    ASSERT_NE(ds, nullptr);
    DataSetRegistry::setCurGraph(1, 2);
    DataSetRegistry::setCurGraphAxisLimits(1.0, 0.5, 1.5, 8.0);
    EXPECT_DOUBLE_EQ(DataSetRegistry::curGraphValue(201), 1.0);
    EXPECT_DOUBLE_EQ(DataSetRegistry::curGraphValue(204), 8.0);
    // Writes start 1 and end 1.5 into Event1 and 8 as Y2, formatted without trailing zeros.
    ds->graph(2)->saveStartEndTimes(1.0, 1.5, 0.5, 8.0);
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "StartTimeInMilliSec", ""), "1");
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "EndTimeMilliSec", ""), "1.5");
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "Y2", ""), "8");
    // String code 226 renames the event title in the set file; code 222 is kept on the graph and
    // read back.
    DataSetRegistry::setCurGraphString(226, "Renamed");
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "EventTitle", ""), "Renamed");
    DataSetRegistry::setCurGraphString(222, "Main");
    EXPECT_EQ(DataSetRegistry::curGraphString(222), "Main");
}

} // namespace
