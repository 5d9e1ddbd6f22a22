/*
 * Builds reports from a real data set on disk and checks what they hold. The fixture writes a
 * sample file with settings and an event section, saves a plot file of annotations beside it and
 * opens the set through the registry. Each test then calls TestReport::build with a graph number,
 * hand-made region findings, a version text and time 0. It then reads the header fields and
 * warnings, the region rows and lines, the sub-graph labels and the picture bounds.
 */
#include "core/report/TestReport.h"

#include "core/dataset/DataSet.h"
#include "core/registry/ChartState.h"
#include "core/registry/DataSetRegistry.h"
#include "core/report/ReportTexts.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

class TestReportBuild : public ::testing::Test {
protected:
    void SetUp() override {
        // A ramp of samples, so that distances change over the recording.
        std::vector<std::uint16_t> samples(6000);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Values fall by one every three samples, from 3000 at the first sample to 1001 at the
            // last (3000 - 5999 / 3).
            samples[i] = static_cast<std::uint16_t>(3000 - i / 3);
        }
        // The 500000 is what the header later shows as "500 kHz".
        file = DataSetFixture::write(dir.path(), "Shot_7", samples, 1000, 500000);
        // These keys feed the header: Measurement becomes the test number, PreTrigTimeCode# the
        // "25 %" pre-trigger, and CD, CM and CY the calibration date 03/11/2025.
        for (const auto& [section, key, value] :
             {std::tuple<const char*, const char*, const char*>{"settings", "Measurement", "17"},
              {"settings", "PreTrigTimeCode#", "25"},
              {"settings", "CD", "3"},
              {"settings", "CM", "11"},
              {"settings", "CY", "2025"},
              {"settings", "NrEventGraphs", "1"},
              {"Channel1", "Date Downloaded", "02:15 PM on 03 Mar 2026"}}) {
            SettingsValues::writeIniStr(file, section, key, value);
        }
        // This event runs from 1 to 5 and is titled "Column". It becomes graph 2, whose picture
        // spans 1 to 5 when no regions are given.
        DataSetFixture::addSection(
            file, "Event1",
            {{"StartTimeInMilliSec", "1"}, {"EndTimeMilliSec", "5"}, {"EventTitle", "Column"}});
        ChartState plot;
        // Only the texts carrying a speed in m/s end up as sub-graph labels; "New Text" and the
        // time text are left out.
        plot.annotations = {
            {43, 1, 1, "", 255},        {45, 2, 2, "", 255},      {0, 2, 2, "VOD = 6100.0 m/s", 0},
            {0, 3, 3, "5200.5 m/s", 0}, {0, 3, 3, "New Text", 0}, {0, 3, 3, "T = 0.1000 ms", 0}};
        ASSERT_TRUE(PlotFile::save(dir.file("Shot_7.plot001"), plot));
        ASSERT_TRUE(DataSetRegistry::openDataSet(file, true));
        // The set just opened is the last one the registry holds, so the registry's count picks
        // it.
        ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }
    // Closing every set keeps one test's set from being found by the next.
    void TearDown() override { DataSetRegistry::closeAllDataSets(); }

    // Region a runs from 2 to 4, and its interval half-width is (6110.2 - 6090) / 2 = 10.1. Region
    // b copies a's distances, interval and R2 and changes only time, VOD and steadiness, so its
    // label still shows ± 10.1.
    static RegionFindings findings() {
        RegionFindings f;
        FoundRegion a;
        a.startTime = 2;
        a.endTime = 4;
        a.startDistance = 0.5;
        a.endDistance = 12.7;
        a.length = 12.2;
        a.vod = 6100.04;
        a.ciLow = 6090;
        a.ciHigh = 6110.2;
        a.r2 = 0.999991;
        a.steadiness = "steady";
        FoundRegion b = a;
        b.startTime = 4;
        b.endTime = 6;
        b.vod = 5000;
        b.steadiness = "decaying";
        f.regions = {a, b};
        f.verdict = "decaying detonation";
        f.verdictReason = "VOD falls by 18 %";
        f.vodUnit = "m/s";
        return f;
    }

    TempDir dir;
    std::string file;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
    DataSet* ds = nullptr;
};

TEST_F(TestReportBuild, HeaderHoldsTheSetsFacts) {
    const TestReport r = TestReport::build(*ds, 1, findings(), "9.8.7", 0);
    EXPECT_EQ(r.setName, "Shot_7");
    // SetUp does not write the comment, serial number, unit resistance or calibration, so these
    // come from what DataSetFixture::write puts in the file.
    EXPECT_EQ(r.comment, "hand-made");
    // A missing label yields a text that cannot match, so the failure message names the label.
    auto field = [&](const std::string& label) {
        for (const TestReport::Field& f : r.header) {
            if (f.label == label) {
                return f.value;
            }
        }
        return std::string("(no field ") + label + ")";
    };
    EXPECT_EQ(field("Date Downloaded"), "02:15 PM on 03 Mar 2026");
    EXPECT_EQ(field("Recorder serial number"), "1234");
    EXPECT_EQ(field("Test number"), "17");
    EXPECT_EQ(field("Sample speed"), "500 kHz");
    EXPECT_EQ(field("Pre-trigger"), "25 %");
    EXPECT_EQ(field("Unit resistance"), "10 ohms/m");
    const std::vector<double>& table = ds->graphTable(1);
    EXPECT_EQ(field("Probe length"),
              ReportTexts::lengthText(*std::max_element(table.begin(), table.end())) + " m");
    EXPECT_EQ(field("Calibration"), "03/11/2025  K 1.000000  Kt 1.000000  Rp 1.000 ohms  RS "
                                    "100.000 ohms  Voff 0 \u00b5V");
    // Only the leading program name and version are checked, leaving out the time part.
    EXPECT_EQ(r.footer.rfind("QN2Analyze 9.8.7, report made ", 0), 0u);
}

TEST_F(TestReportBuild, WhatTheSetLacksIsAWarningInTheHeader) {
    const auto warnings = [](const TestReport& r) {
        std::vector<std::string> out;
        for (const TestReport::Field& f : r.header) {
            if (f.label == "Warning") {
                out.push_back(f.value);
            }
        }
        return out;
    };
    EXPECT_TRUE(warnings(TestReport::build(*ds, 1, findings(), "1", 0)).empty());
    // The set is closed before its file is changed and opened again, so the new keys are read.
    DataSetRegistry::closeAllDataSets();
    // The gaps 1-999 and 5001-6000 miss 999 + 1000 = 1999 of the 6000 samples, giving the first
    // warning; an RP of -5 gives the second.
    SettingsValues::writeIniStr(file, "settings", "PtsNotReceived", "1-999,5001-6000");
    SettingsValues::writeIniStr(file, "Channel1", "RP", "-5");
    ASSERT_TRUE(DataSetRegistry::openDataSet(file, true));
    ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    const std::vector<std::string> said = warnings(TestReport::build(*ds, 1, findings(), "1", 0));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].rfind("1999 of the 6000 samples of this test were never received", 0), 0u)
        << said[0];
    EXPECT_NE(said[1].find("\"RP\" is -5"), std::string::npos) << said[1];
}

TEST_F(TestReportBuild, ARegionWithoutAFiniteVodShowsNone) {
    RegionFindings f = findings();
    // NaN in VOD, interval and R2 makes this row show "-", while region 0 keeps its own figures.
    f.regions[1].vod = f.regions[1].ciLow = f.regions[1].ciHigh = f.regions[1].r2 =
        std::numeric_limits<double>::quiet_NaN();
    const TestReport r = TestReport::build(*ds, 1, f, "1", 0);
    ASSERT_EQ(r.regions.size(), 2u);
    EXPECT_EQ(r.regions[1].vodWithCi, "-");
    EXPECT_EQ(r.regions[1].r2, "-");
    EXPECT_EQ(r.regions[0].vodWithCi, ReportTexts::vodWithCiText(6100.04, 6090, 6110.2));
}

TEST_F(TestReportBuild, RegionsTableAndLinesUseTheReportFigures) {
    const RegionFindings f = findings();
    const TestReport r = TestReport::build(*ds, 1, f, "1", 0);
    ASSERT_EQ(r.regions.size(), 2u);
    EXPECT_EQ(r.regions[0].number, "1");
    EXPECT_EQ(r.regions[0].start, "2.0000");
    EXPECT_EQ(r.regions[0].end, "4.0000");
    EXPECT_EQ(r.regions[0].length, "12.200");
    EXPECT_EQ(r.regions[0].vodWithCi, "6100.0 \u00b1 10.1");
    EXPECT_EQ(r.regions[0].r2, "0.99999");
    EXPECT_EQ(r.regions[1].steadiness, "decaying");
    EXPECT_EQ(r.verdict, "decaying detonation");
    ASSERT_EQ(r.regionLines.size(), 2u);
    // A region's line takes its x from the times and its y from the distances: x1 is the start
    // time 2 and y2 the end distance 12.7.
    EXPECT_EQ(r.regionLines[0].x1, 2);
    EXPECT_EQ(r.regionLines[0].y2, 12.7);
    EXPECT_EQ(r.regionLines[1].label, "2: 5000.0 \u00b1 10.1 m/s");
    // The picture spans the regions and a tenth of their run on either side.
    EXPECT_NEAR(r.xmin, 2 - 0.4, 1e-9);
    // The regions run from 2 to 6, so a tenth of that run, 0.4, widens each side: 1.6 to 6.4.
    EXPECT_NEAR(r.xmax, 6 + 0.4, 1e-9);
    EXPECT_LT(r.ymin, r.ymax);
}

TEST_F(TestReportBuild, SubGraphVodLabelsAreListedAndOtherTextsLeftOut) {
    const TestReport r = TestReport::build(*ds, 1, findings(), "1", 0);
    // Each label carries its graph number and the event title along with the text.
    ASSERT_EQ(r.subGraphLabels.size(), 2u);
    EXPECT_EQ(r.subGraphLabels[0].graphNr, 2);
    EXPECT_EQ(r.subGraphLabels[0].title, "Column");
    EXPECT_EQ(r.subGraphLabels[0].label, "VOD = 6100.0 m/s");
    EXPECT_EQ(r.subGraphLabels[1].label, "5200.5 m/s");
}

TEST_F(TestReportBuild, WithoutRegionsThePictureShowsTheWholeGraph) {
    RegionFindings none;
    none.verdict = "failed";
    // With no regions, graph 2's bounds come from the event's 1 to 5.
    const TestReport r = TestReport::build(*ds, 2, none, "1", 0);
    EXPECT_TRUE(r.regions.empty());
    EXPECT_EQ(r.graphTitle, "Column");
    EXPECT_NEAR(r.xmin, 1, 1e-9);
    EXPECT_NEAR(r.xmax, 5, 1e-9);
}

} // namespace
