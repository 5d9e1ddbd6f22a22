/*
 * Exercises DataSet through DataSetRegistry on set files that DataSetFixture writes into a
 * temporary folder, with messages captured by ScriptedUserInteraction and window calls logged by
 * RecordingGraphShell. Each test writes a file and edits its keys through the set and addEvent
 * helpers. It then opens the file and checks the time axis, time-to-location rounding, min-max
 * thinning, which events become sub-graphs, removed and moved points, and the keys and files each
 * action leaves. Tests that reopen a file close all data sets first.
 */
#include "core/dataset/DataSet.h"

#include "core/base/ScriptedUserInteraction.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/LocalTime.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The exact text expected when an opening finds the set file without write permission; it is
// compared whole, line breaks included.
const std::string kReadOnlyMessage =
    "The settings file is read-only.  You will not be able to save changes to graphs.\r\n"
    "If the files were copied from a CD, select them, then choose menu-file-properties and untick "
    "read-only.\r\n"
    "If the files are on a CD, you can only view them.";

// Opens data sets through the registry with recorded windows and messages.
class DataSetTest : public ::testing::Test {
protected:
    // Returns the newest data set, found at the index equal to the registry's count, or nullptr
    // when the opening fails; a silent opening shows no failure message, as the failure test
    // checks.
    DataSet* open(const std::string& set, bool silent = true) {
        if (!DataSetRegistry::openDataSet(set, silent)) {
            return nullptr;
        }
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }
    // Sample values fall by one from 3900 and start over every 3000 samples, so sets of up to 3000
    // samples repeat no value: i = 0 gives 3900, i = 99 gives 3801.
    std::vector<std::uint16_t> ramp(std::size_t n) {
        std::vector<std::uint16_t> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = static_cast<std::uint16_t>(3900 - (i % 3000));
        }
        return v;
    }
    void set(const std::string& file, const std::string& section, const std::string& key,
             const std::string& value) {
        SettingsValues::writeIniStr(file, section, key, value);
    }
    // Each call sets NrEventGraphs to n, so events must be added in rising order for the count to
    // end at the highest one.
    void addEvent(const std::string& file, int n, double start, double end,
                  std::vector<std::pair<std::string, std::string>> extra = {}) {
        set(file, "settings", "NrEventGraphs", std::to_string(n));
        std::vector<std::pair<std::string, std::string>> keys = extra;
        for (const auto& kv : std::vector<std::pair<std::string, std::string>>{
                 {"EventTitle", "Event " + std::to_string(n)},
                 {"EventChannelNr", "1"},
                 {"StartTimeInMilliSec", std::to_string(start)},
                 {"EndTimeMilliSec", std::to_string(end)}}) {
            // The first of duplicate keys wins, so the extra keys go first.
            keys.push_back(kv);
        }
        DataSetFixture::addSection(file, "Event" + std::to_string(n), keys);
    }

    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
};

// With 262143 as the fixture's fourth argument the origin is -262.144 ms and each location adds
// 0.001 ms: location 262144 lands on 0 and location 1048576 on -262.144 + 1048.576 = 786.432.
TEST_F(DataSetTest, TimeOriginPutsTheTriggerAtZero) {
    const std::string file =
        DataSetFixture::write(dir.path(), "t", std::vector<std::uint16_t>(1048576, 3000), 262143);
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->pointsPerChannel(), 1048576);
    EXPECT_NEAR(ds->timeOrigin(), -262.144, 1e-12);
    EXPECT_NEAR(ds->timeOfLocation(1), -262.143, 1e-9);
    EXPECT_NEAR(ds->timeOfLocation(262144), 0.0, 1e-9);
    EXPECT_NEAR(ds->timeOfLocation(1048576), 786.432, 1e-9);

    DataSetRegistry::closeAllDataSets();
    set(file, "settings", "Stop Pressed", "T");
    // With Stop Pressed the axis is anchored at its end instead: the last location sits at 0 and
    // location 1 at -1048.575.
    ds = open(file);
    ASSERT_NE(ds, nullptr);
    EXPECT_NEAR(ds->timeOfLocation(1048576), 0.0, 1e-9);
    EXPECT_NEAR(ds->timeOfLocation(1), -1048.575, 1e-9);
}

// Each case breaks one key of a valid file. The first line of the message names the failed step by
// its error number (2 for the channel count, 4 for the calibration), and the cause follows the
// first line break and is also kept as the registry's last failure.
TEST_F(DataSetTest, OpeningFailuresNameTheirStep) {
    const struct {
        const char* name;
        const char* section;
        const char* key;
        const char* value; // nullptr removes the key by renaming it
        const char* message;
        const char* cause; // on the message's second line
    } cases[] = {
        {"no NrChannels", "settings", "NrChannels", nullptr, "Error 2 : Graphs not shown.",
         "The key \"NrChannels\" is missing from section [settings]"},
        {"no channels", "settings", "NrChannels", "0", "Error 2 : Graphs not shown.",
         "\"NrChannels\" of section [settings] is 0"},
        {"too many channels", "settings", "NrChannels", "65536", "Error 2 : Graphs not shown.",
         "\"NrChannels\" of section [settings] is 65536"},
        {"calibration missing", "Channel1", "VF", nullptr, "Error 4 : Graphs not shown.", "VF"},
        {"unit resistance 0", "Channel1", "Unit resistance", "0", "Error 4 : Graphs not shown.",
         "\"Unit resistance\" of section [Channel1] is \"0\""},
        {"unit resistance negative", "Channel1", "Unit resistance", "-10",
         "Error 4 : Graphs not shown.", "\"Unit resistance\" of section [Channel1] is \"-10\""},
        {"unit resistance not a number", "Channel1", "Unit resistance", "nan",
         "Error 4 : Graphs not shown.", "\"Unit resistance\" of section [Channel1] is \"nan\""},
        {"unit resistance infinite", "Channel1", "Unit resistance", "1e999",
         "Error 4 : Graphs not shown.", "must be a number above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = DataSetFixture::write(dir.path(), "f", ramp(100));
        if (c.value) {
            set(file, c.section, c.key, c.value);
        } else {
            // Renames the first "key=" to "Gone=", so the key is absent while its line and value
            // stay.
            std::string text = readBytes(file);
            text.replace(text.find(std::string(c.key) + "="), std::string(c.key).size(), "Gone");
            writeBytes(file, text);
        }
        ui.clear();
        EXPECT_FALSE(DataSetRegistry::openDataSet(file, false));
        ASSERT_EQ(ui.messages().size(), 1u);
        const std::string shown = ui.messages().front();
        EXPECT_EQ(shown.substr(0, shown.find("\r\n")), c.message);
        ASSERT_NE(shown.find("\r\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.cause, shown.find("\r\n")), std::string::npos) << shown;
        EXPECT_NE(DataSetRegistry::lastOpeningFailure().find(c.cause), std::string::npos);
        // A failed opening registers nothing and falls back to the intro box.
        EXPECT_EQ(DataSetRegistry::dataSetCount(), 0);
        EXPECT_TRUE(shell.logged("showIntroBox"));
        ui.clear();
        // The same failure opened silently shows no message at all.
        EXPECT_FALSE(DataSetRegistry::openDataSet(file, true));
        EXPECT_TRUE(ui.messages().empty());
    }
}

// Raw data faults do not stop the opening: the set still registers with a channel graph that has
// no plot points, and exactly one message says why.
TEST_F(DataSetTest, UnreadableRawDataStillGivesGraphs) {
    const struct {
        const char* name;
        const char* key;
        const char* value; // nullptr with a key removes the key
        const char* cause; // on the message's second line, or its first for a missing or
                           // empty file, which is no lack of memory
    } cases[] = {{"raw file missing", nullptr, nullptr, "r.raw does not exist"},
                 {"raw file empty", "", nullptr, "r.raw is empty"},
                 {"sample speed 0", "SampleSpeedInHz", "0", "\"SampleSpeedInHz\" of section"},
                 {"sample speed negative", "SampleSpeedInHz", "-5", "it must be above 0"},
                 {"sample speed missing", "SampleSpeedInHz", nullptr,
                  "The key \"SampleSpeedInHz\" is missing"},
                 {"sample speed not a number", "SampleSpeedInHz", "fast",
                  "\"SampleSpeedInHz\" of section [settings] of"},
                 {"no pre-trigger points", "PreTriggerPts", "x",
                  "\"PreTriggerPts\" of section [settings] of"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = DataSetFixture::write(dir.path(), "r", ramp(100));
        // An empty key string selects an empty raw file, a key with a value rewrites that key, a
        // key alone is renamed away, and no key deletes the raw file.
        if (c.key && std::string(c.key).empty()) {
            writeBytes(dir.file("r.raw"), "");
        } else if (c.key && c.value) {
            set(file, "settings", c.key, c.value);
        } else if (c.key) {
            std::string text = readBytes(file);
            text.replace(text.find(std::string(c.key) + "="), std::string(c.key).size(), "Gone");
            writeBytes(file, text);
        } else {
            fs::remove(dir.file("r.raw"));
        }
        ui.clear();
        DataSet* ds = open(file);
        ASSERT_NE(ds, nullptr);
        ASSERT_EQ(ui.messages().size(), 1u);
        const std::string shown = ui.messages().front();
        // Cases named "raw file ..." expect a one-line message naming the file; the others expect
        // the memory heading with the cause on a later line.
        if (std::string(c.name).rfind("raw file", 0) == 0) {
            EXPECT_EQ(shown.find("\r\n"), std::string::npos) << shown;
            EXPECT_NE(shown.find(c.cause), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.substr(0, shown.find("\r\n")),
                      "Can't read data - not enough virtual memory.");
            EXPECT_NE(shown.find(c.cause, shown.find("\r\n")), std::string::npos) << shown;
        }
        ASSERT_NE(ds->graph(1), nullptr);
        EXPECT_EQ(ds->graph(1)->plotCount(), 0);
        DataSetRegistry::closeAllDataSets();
    }
}

// A successful visible opening shows only its summary message, writes the channel's Write and
// NrAnnotations keys and logs message 45 to the window shell.
TEST_F(DataSetTest, MessagesOfASuccessfulOpening) {
    const std::string file = DataSetFixture::write(dir.path(), "ok", ramp(100));
    ASSERT_NE(open(file, false), nullptr);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"All graphs drawn."});
    EXPECT_EQ(ui.texts(ScriptedUserInteraction::Kind::BottomMessage).front(), "Graph 1 of 1");
    EXPECT_EQ(SettingsValues::getIniStr(file, "Channel1", "Write", ""), "b");
    EXPECT_EQ(SettingsValues::getIniStr(file, "Channel1", "NrAnnotations", ""), "0");
    EXPECT_TRUE(shell.logged("ProcessMsg 45"));

    DataSetRegistry::closeAllDataSets();
    ::chmod(file.c_str(), 0444);
    // With the set file read-only the opening still succeeds, shows only the read-only notice even
    // when silent, and leaves the file's bytes untouched.
    ui.clear();
    const std::string before = readBytes(file);
    ASSERT_NE(open(file, true), nullptr);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kReadOnlyMessage});
    EXPECT_EQ(readBytes(file), before);
}

// Graph 1 is the channel graph (event 0). Event 2 is marked deleted, and events 6 and 7 name
// channels 0 and 99 in a one-channel file, so these three give no graph. Events 4 and 5 have bad
// ranges but are repaired, not dropped.
TEST_F(DataSetTest, SubGraphsSkipDeletedAndBrokenEvents) {
    const std::string file = DataSetFixture::write(dir.path(), "e", ramp(2000), 1000);
    addEvent(file, 1, -0.5, 0.2);
    addEvent(file, 2, -0.5, 0.2, {{"Graph Deleted", "T"}});
    addEvent(file, 3, 0.1, 0.3);
    addEvent(file, 4, 0.3, 0.1); // start after end
    addEvent(file, 5, 1e9, 2e9); // far outside the recording
    addEvent(file, 6, 0.1, 0.3, {{"EventChannelNr", "0"}});
    addEvent(file, 7, 0.1, 0.3, {{"EventChannelNr", "99"}});
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    std::vector<long> events;
    for (long g = 1; g <= ds->graphCount(); ++g) {
        if (Graph* gr = ds->graph(g)) {
            events.push_back(gr->eventNr());
        }
    }
    EXPECT_EQ(events, (std::vector<long>{0, 1, 3, 4, 5}));
    EXPECT_EQ(ds->graph(2)->eventNr(), 1);
    EXPECT_EQ(ds->graph(3)->eventNr(), 3);
    EXPECT_EQ(ds->graph(4)->plotCount(), 3); // widened to three locations
    EXPECT_EQ(ds->graph(5)->plotCount(), 3); // pulled back inside the recording

    DataSetRegistry::closeAllDataSets();
    // Counts far above the sections present, or negative, still open with at least the channel
    // graph.
    for (const char* count : {"30000", "-4"}) {
        SCOPED_TRACE(count);
        set(file, "settings", "NrEventGraphs", count);
        ds = open(file);
        ASSERT_NE(ds, nullptr);
        EXPECT_GE(ds->graphCount(), 1);
        DataSetRegistry::closeAllDataSets();
    }
}

// A MoveGraphY of -5 lowers every entry of the sub-graph's table by 5 and floors it at 0;
// someClamped makes sure the floor is reached.
TEST_F(DataSetTest, VerticalShiftOfASubGraph) {
    const std::string file = DataSetFixture::write(dir.path(), "m", ramp(2000), 1000);
    addEvent(file, 1, -0.5, 0.5, {{"MoveGraph", "T"}, {"MoveGraphY", "-5"}});
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    // Tables map each of the 4096 sample values to a graph value, so they are compared entry by
    // entry rather than by location.
    const auto& channel = ds->graphTable(1);
    const auto& shifted = ds->graphTable(2);
    ASSERT_EQ(channel.size(), 4096u);
    ASSERT_EQ(shifted.size(), channel.size());
    bool someClamped = false;
    for (std::size_t i = 0; i < channel.size(); ++i) {
        EXPECT_DOUBLE_EQ(shifted[i], std::max(0.0, channel[i] - 5));
        someClamped = someClamped || (channel[i] < 5 && shifted[i] == 0);
    }
    EXPECT_TRUE(someClamped);
}

// Thinning checked by eye on twelve samples. The table falls as the sample rises, so the
// lowest sample is the largest distance.
TEST_F(DataSetTest, MinMaxThinningKeepsEachBucketsExtremesInOrder) {
    const std::vector<std::uint16_t> samples = {3500, 3500, 3000, 2000, 2000, 3100,
                                                2500, 2800, 3400, 2500, 3000, 1000};
    const std::string file = DataSetFixture::write(dir.path(), "b", samples);
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    const auto& table = ds->graphTable(1);
    std::vector<double> x, y;
    long count = 0;
    bool thinned = false;
    double xmin, xmax, ymin, ymax;
    // 11 plotted locations, limit 4: buckets of 22 / 4 + 1 = 6 locations.
    ds->setPlotDataMaxMinTimes(1, x, y, 4, count, -1e9, 1e9, thinned, xmin, xmax, ymin, ymax);
    // Bucket 1 holds locations 1 to 6 (3500, 3500, 3000, 2000, 2000, 3100) and keeps 3500 at 1 and
    // 2000 at 4. Bucket 2 holds 7 to 11 (2500, 2800, 3400, 2500, 3000) and keeps 2500 at 7 and
    // 3400 at 9. Among tied samples the first location wins, and each pair stays in location
    // order.
    EXPECT_TRUE(thinned);
    ASSERT_EQ(count, 4);
    const long expectedLocations[] = {1, 4, 7, 9};
    const std::uint16_t expectedSamples[] = {3500, 2000, 2500, 3400};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Series are indexed from 1, so element 0 of x and y is unused.
        EXPECT_DOUBLE_EQ(x[i + 1], ds->timeOfLocation(expectedLocations[i]));
        EXPECT_DOUBLE_EQ(y[i + 1], table[expectedSamples[i]]);
    }
    // The table falls as the sample rises, so the kept 3500 is the lowest value. Both y limits are
    // padded by 1e-8, and the x limits stop at location 9, the last kept point.
    EXPECT_DOUBLE_EQ(ymin, table[3500] - 1e-8);
    EXPECT_DOUBLE_EQ(ymax, table[2000] + 1e-8);
    EXPECT_DOUBLE_EQ(xmin, ds->timeOfLocation(1));
    EXPECT_DOUBLE_EQ(xmax, ds->timeOfLocation(9));

    // Below the limit every location is kept, in order, also where values repeat.
    ds->setPlotDataMaxMinTimes(1, x, y, 65192, count, -1e9, 1e9, thinned, xmin, xmax, ymin, ymax);
    EXPECT_FALSE(thinned);
    ASSERT_EQ(count, 11);
    EXPECT_EQ(x.size(), 12u);
    for (long loc = 1; loc <= 11; ++loc) {
        EXPECT_DOUBLE_EQ(x[loc], ds->timeOfLocation(loc));
        EXPECT_DOUBLE_EQ(y[loc], table[samples[loc == 1 ? 1 : loc - 1]]);
    }
}

TEST_F(DataSetTest, FlatSeriesAndTheMillionSampleChannelGraph) {
    const std::string file =
        DataSetFixture::write(dir.path(), "flat", std::vector<std::uint16_t>(1048576, 3000), 1000);
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    const double v = ds->graphTable(1)[3000];
    Graph* g = ds->graph(1);
    // 1,048,575 locations in buckets of 17: two points a bucket.
    EXPECT_EQ(g->plotCount(), 2 * ((1048575 + 16) / 17));
    EXPECT_TRUE(g->plotThinned());
    std::vector<double> x, y;
    long count = 0;
    bool thinned = false;
    double xmin, xmax, ymin, ymax;
    // Under the limit of 65192, the 1000 locations between 0 and 0.998 ms are kept unthinned, and
    // the single flat value gets y limits 1e-8 to either side.
    ds->setPlotDataMaxMinTimes(1, x, y, 65192, count, 0, 0.998, thinned, xmin, xmax, ymin, ymax);
    EXPECT_EQ(count, 1000);
    EXPECT_DOUBLE_EQ(ymin, v - 1e-8);
    EXPECT_DOUBLE_EQ(ymax, v + 1e-8);
}

TEST_F(DataSetTest, TimeToLocationRule) {
    const std::string file = DataSetFixture::write(dir.path(), "loc", ramp(1000), 100, 1000);
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    // Location n lies at n - 101 ms.
    const struct {
        double time;
        long location;
    } cases[] = {{-100, 1}, {0.0, 101}, {-1e6, 1}, {1e6, 999}, {-98.5, 2}, {-97.5, 4}};
    // A time maps to location time + 101, clamped to 1..999. Halfway times go to the even
    // location: -98.5 gives 2.5, taken as 2, and -97.5 gives 3.5, taken as 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(ds->locationOfTime(c.time), c.location);
    }
    EXPECT_THROW(ds->locationOfTime(std::nan("")), std::exception);
}

TEST_F(DataSetTest, RescaledTimeAxis) {
    const std::string file = DataSetFixture::write(dir.path(), "s", ramp(1000), 100);
    set(file, "settings", "Change Time", "T");
    set(file, "settings", "Change Time Factor", "1000");
    set(file, "settings", "Change Time Units", "s");
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    // Change Time divides each time by the factor and labels it with the given units: location 1,
    // at -0.1 ms unscaled, is plotted at -0.1e-3 s.
    EXPECT_EQ(ds->timeUnits(), "s");
    const auto& x = ds->graph(1)->X();
    EXPECT_NEAR(x[1], -0.1e-3, 1e-15);
    EXPECT_EQ(ds->locationOfTime(0.0), 101);
    DataSetRegistry::closeAllDataSets();
    set(file, "settings", "Change Time", "F");
    ds = open(file);
    EXPECT_EQ(ds->timeUnits(), "ms");
}

TEST_F(DataSetTest, FolderSettingsRangeReplacesTheWholeRecording) {
    const std::string file = DataSetFixture::write(dir.path(), "d", ramp(1000), 100);
    // A dir-settings.txt beside the set file gives the channel graph a time range of its own, here
    // starting at 0; Time2 is written with a decimal comma.
    writeBytes(dir.file("dir-settings.txt"), "[settings]\r\nTime1=0\r\nTime2=0,098\r\n");
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    Graph* g = ds->graph(1);
    EXPECT_EQ(g->plotCount(), 100); // locations 101 to 200
    EXPECT_NEAR(g->X()[1], 0.0, 1e-12);
}

TEST_F(DataSetTest, RemovedAndMovedPointsOfASubGraph) {
    const std::string file = DataSetFixture::write(dir.path(), "p", ramp(2000), 1000);
    addEvent(file, 1, -0.5, 0.498);
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->graph(2)->plotCount(), 1000);
    // The second 0.3 hits an already removed location and is not counted again, so Removed reads 3
    // and a replot drops 3 of the 1000 points.
    for (double t : {-0.2, 0.0, 0.3, 0.3}) {
        ds->storeRemovedPt(t, 2, 1);
    }
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "Removed", ""), "3");
    EXPECT_TRUE(ds->graphHasRemovedPts(2));
    ds->graph(2)->resetPlotPtsChannel(-0.5, 0.498, true, true);
    EXPECT_EQ(ds->graph(2)->plotCount(), 997);

    // A second moved value at the same time replaces the first rather than adding a point, so
    // Moved stays 1 and the location reads 43.
    ds->storeMovedPt(2, 1, 0.1, 42.0);
    ds->storeMovedPt(2, 1, 0.1, 43.0);
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "Moved", ""), "1");
    double v = 0;
    ASSERT_TRUE(ds->locationValue(2, ds->locationOfTime(0.1), v));
    EXPECT_EQ(v, 43.0);
    EXPECT_FALSE(ds->locationValue(2, ds->locationOfTime(0.0), v));
    EXPECT_FALSE(ds->graphHasMovedPts(1));
    EXPECT_THROW(ds->storeRemovedPt(0.0, 1, 1), std::exception); // channel graphs have no files
}

TEST_F(DataSetTest, SaveAsCreatesTheNextEventWithItsKeysAndFiles) {
    const std::string file = DataSetFixture::write(dir.path(), "sv", ramp(2000), 1000);
    addEvent(file, 1, -0.5, 0.499);
    addEvent(file, 2, -0.5, 0.499, {{"Graph Deleted", "T"}});
    addEvent(file, 3, -0.4, 0.4);
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    for (int i = 0; i < 12; ++i) {
        ds->storeRemovedPt(-0.4 + i * 0.01, 2, 1);
    }
    // Events 1, 2 (deleted) and 3 make graphs 1 to 3. Saving graph 2 creates event 4 after the
    // highest section, not in the deleted one, and raises NrEventGraphs to 4.
    DataSetRegistry::setCurGraph(1, 2);
    const long before = ds->graphCount();
    ds->saveGraphAs(2, " VOD -0.50 ms", 16);
    EXPECT_EQ(ds->graphCount(), before + 1);
    EXPECT_EQ(SettingsValues::getIniStr(file, "settings", "NrEventGraphs", ""), "4");
    const struct {
        const char* key;
        const char* value;
    } keys[] = {
        {"EventTitle",
         "VOD -0.50 ms"}, // blanks around values are not kept {"EventChannelNr", "1"}, {"YS", "T"},
        {"Removed", "12"},
        {"NrAnnotations", "0"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(SettingsValues::getIniStr(file, "Event4", k.key, ""), k.value);
    }
    // The new event's removed-point file is a byte copy of event 1's: 12 points at 4 bytes each
    // make 48 bytes.
    EXPECT_EQ(readBytes(dir.file("sv.r04")), readBytes(dir.file("sv.r01")));
    EXPECT_EQ(readBytes(dir.file("sv.r04")).size(), 48u);
    EXPECT_EQ(ds->getEventPlotName(4), dir.file("sv.plot004"));
    Graph* created = ds->graph(ds->graphCount());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->eventNr(), 4);
    EXPECT_EQ(shell.windows().back()->messages, (std::vector<long>{43, 44}));
    double start = 0;
    bool found = false;
    SettingsValues::parseDoubleCheckFound(
        SettingsValues::getIniStr(file, "Event4", "StartTimeInMilliSec", ""), start, found);
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(start, ds->graph(2)->graphValue(201));
    EXPECT_EQ(created->plotCount(), 1001 - 12); // the copied removed points stay removed
}

TEST_F(DataSetTest, DeleteAndFileNames) {
    const std::string file = DataSetFixture::write(dir.path(), "del", ramp(2000), 1000);
    addEvent(file, 1, -0.5, 0.499);
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    ds->storeRemovedPt(0.0, 2, 1);
    ds->storeMovedPt(2, 1, 0.1, 1.0);
    writeBytes(dir.file("del.plot001"), "x");
    // Returns the counter's next value, here 1, and stores it in the event's section.
    EXPECT_EQ(ds->getNextGraphIniLong(2, "NrAnnotations"), 1);
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "NrAnnotations", ""), "1");

    // A graph file name joins the set's name, the channel and the two-digit graph number; once
    // that name exists, the time of day is appended as _HHhMMmSS.
    EXPECT_EQ(ds->graphFileName(2, ".jpg"), dir.file("del_C1G02.jpg"));
    writeBytes(dir.file("del_C1G02.jpg"), "x");
    EXPECT_TRUE(std::regex_match(ds->graphFileName(2, ".jpg"),
                                 std::regex(".*/del_C1G02_\\d\\dh\\d\\dm\\d\\d\\.jpg")));

    // The time of day comes from the services' clock.
    {
        // A stopped clock makes the appended time exact: 13:05:09 gives _13h05m09.
        const ScopedServices clock(clockStoppedAt(localTimeAt(2010, 3, 15, 13, 5, 9)));
        EXPECT_EQ(ds->graphFileName(2, ".jpg"), dir.file("del_C1G02_13h05m09.jpg"));
    }

    // Deleting a sub-graph only marks its section, keeping keys such as the title, and removes its
    // point and plot files.
    ds->deleteGraph(2);
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "Graph Deleted", ""), "T");
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "EventTitle", ""), "Event 1");
    for (const char* name : {"del.r01", "del.ml01", "del.mv01", "del.plot001"}) {
        EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    }
    ds->deleteGraph(1); // a channel graph is never deleted
    EXPECT_EQ(SettingsValues::getIniStr(file, "Channel1", "Graph Deleted", "absent"), "absent");
}

} // namespace

// A command that only calculates opens without plot series; a replot builds the same series an
// opening with series builds.
TEST_F(DataSetTest, OpeningWithoutSeriesLeavesThemToTheFirstReplot) {
    const std::string file = DataSetFixture::write(dir.path(), "lazy", ramp(200000), 1000);
    addEvent(file, 1, -0.5, 0.498);
    struct Series {
        long count;
        std::vector<double> x, y;
    };
    std::vector<Series> eager;
    DataSet* ds = open(file);
    ASSERT_NE(ds, nullptr);
    for (long g : {1L, 2L}) {
        eager.push_back({ds->graph(g)->plotCount(), ds->graph(g)->X(), ds->graph(g)->Y()});
        ASSERT_GT(eager.back().count, 0);
    }
    DataSetRegistry::closeAllDataSets();

    // Passing false as the third argument opens without plot series: counts are 0 and X is empty,
    // yet location values can be read.
    ASSERT_TRUE(DataSetRegistry::openDataSet(file, true, false));
    ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    // Graph 1's replot covers the whole recording, locations 1 to 199999, the last location of
    // 200000 samples; graph 2's covers its event range.
    const double ranges[2][2] = {{ds->timeOfLocation(1), ds->timeOfLocation(199999)},
                                 {-0.5, 0.498}};
    for (long g : {1L, 2L}) {
        SCOPED_TRACE("graph " + std::to_string(g));
        Graph* graph = ds->graph(g);
        EXPECT_EQ(graph->plotCount(), 0);
        EXPECT_TRUE(graph->X().empty());
        // The values are there without the series.
        double v = 0;
        EXPECT_TRUE(ds->locationValue(g, 1500, v));
        graph->resetPlotPtsChannel(ranges[g - 1][0], ranges[g - 1][1], false, false);
        const Series& e = eager[static_cast<std::size_t>(g - 1)];
        ASSERT_EQ(graph->plotCount(), e.count);
        // The replot must match the eager series point for point, from index 1.
        for (long i = 1; i <= e.count; ++i) {
            ASSERT_DOUBLE_EQ(graph->X()[static_cast<std::size_t>(i)],
                             e.x[static_cast<std::size_t>(i)]);
            ASSERT_DOUBLE_EQ(graph->Y()[static_cast<std::size_t>(i)],
                             e.y[static_cast<std::size_t>(i)]);
        }
    }
}
