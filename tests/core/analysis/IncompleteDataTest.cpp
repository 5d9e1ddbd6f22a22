// Data sets whose figures cannot be taken as they stand: a test whose download broke off
// (samples never received, marked in the set file), a raw file cut short, and calibrations the
// recorder or its probe cannot have. The first must analyse as the samples that did arrive; all
// must say what is wrong when they open.
#include "core/analysis/DataExport.h"
#include "core/analysis/GraphVodAnalysis.h"
#include "core/analysis/TwoPointCalc.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "core/rawdata/MissingSamples.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"
#include "core/testdata/Qn2TestData.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class IncompleteData : public ::testing::Test {
protected:
    void TearDown() override { DataSetRegistry::closeAllDataSets(); }

    DataSet& open(const std::string& set) {
        ui.clear();
        EXPECT_TRUE(DataSetRegistry::openDataSet(set, true));
        return *DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }

    TempDir dir;
    ScriptedUserInteraction ui;
};

// A test of the physical model stored whole, and the same test as a download that broke off
// would store it: zeros where nothing arrived, the runs named in the set file.
TEST_F(IncompleteData, SamplesNeverReceivedAreLeftOutOfSeriesRegionsAndCalculations) {
    Qn2ModelParams p;
    const Qn2TestData::Generated whole = Qn2TestData::makeTestData(p);
    const std::string wholeSet = Qn2TestData::writeDataSet(whole, dir.path(), "whole").setFile;
    const long pre = whole.recorder.preTriggerPts();
    // Most of the time before the trigger, and everything from 300 ms on, never arrived.
    const std::vector<MissingSamples::Run> missing = {{1, pre - 20000}, {pre + 300001, 1048576}};
    Qn2TestData::Generated cut = whole;
    for (const auto& r : missing) {
        std::fill(cut.samples.begin() + (r.first - 1), cut.samples.begin() + r.last, 0);
    }
    const std::string partSet = Qn2TestData::writeDataSet(cut, dir.path(), "part").setFile;
    SettingsValues::writeIniStr(partSet, "settings", "Errors", "T");
    SettingsValues::writeIniStr(partSet, "settings", "PtsNotReceived",
                              MissingSamples::text(missing));

    DataSet& w = open(wholeSet);
    const VodRegions::Result expected = GraphVodAnalysis::findRegions(
        w, 1, w.timeOfLocation(1), w.timeOfLocation(w.pointsPerChannel() - 1));
    ASSERT_EQ(expected.verdict.kind, VodRegions::ShotVerdict::SteadyDetonation);
    DataSetRegistry::closeAllDataSets();

    DataSet& ds = open(partSet);
    // Said at the opening, and on the graph's information line.
    EXPECT_TRUE(mentions(ui.messages(), std::to_string(MissingSamples::count(missing)) +
                                            " of the 1048576 samples of this test were never "
                                            "received from the recorder"))
        << ui.messages().size();
    EXPECT_EQ(ds.dataProblems().size(), 1u);
    EXPECT_NE(ds.graph(1)->currentFileInfo().find(std::to_string(MissingSamples::count(missing)) +
                                                   " samples never received"),
              std::string::npos);

    // The regions and verdict of the samples that arrived: the detonation was recorded.
    const double from = ds.timeOfLocation(1), to = ds.timeOfLocation(ds.pointsPerChannel() - 1);
    const VodRegions::Result found = GraphVodAnalysis::findRegions(ds, 1, from, to);
    EXPECT_EQ(found.verdict.kind, expected.verdict.kind) << found.verdict.reason;
    ASSERT_EQ(found.regions.size(), expected.regions.size());
    for (std::size_t k = 0; k < found.regions.size(); ++k) {
        EXPECT_NEAR(found.regions[k].stats.vod, expected.regions[k].stats.vod,
                    expected.regions[k].stats.vod * 1e-3);
    }
    EXPECT_NE(found.verdict.reason.find(" samples of the range were never received"),
              std::string::npos);
    // A range with no sample that arrived has no verdict at all.
    EXPECT_THROW(
        GraphVodAnalysis::findRegions(ds, 1, ds.timeOfLocation(1000), ds.timeOfLocation(5000)),
        NumberedError);

    // The channel graph's series: no point where nothing arrived, a gap marker at each end of
    // each run of missing samples.
    std::vector<double> x, y;
    long count = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    ds.setPlotDataMaxMinAll(1, x, y, Graph::ChannelGraphPointLimit, count, xmin, xmax, ymin,
                            ymax);
    std::vector<long> markers;
    for (long k = 1; k <= count; ++k) {
        const long loc = ds.locationOfTime(x[static_cast<std::size_t>(k)]);
        if (y[static_cast<std::size_t>(k)] == Graph::RemovedMarker) {
            markers.push_back(loc);
        } else {
            ASSERT_FALSE(ds.locationNotReceived(loc)) << "a point at location " << loc;
        }
    }
    EXPECT_EQ(markers, (std::vector<long>{1, pre - 20000, pre + 300001, 1048575}));
    EXPECT_GT(ymin, Graph::RemovedMarker);

    // Single locations and bulk values.
    double v = 0;
    EXPECT_FALSE(ds.locationValue(1, 5, v));
    EXPECT_TRUE(ds.locationValue(1, pre, v));
    std::vector<double> values(10);
    std::vector<std::uint8_t> removed(10);
    ds.getLocationValues(1, pre - 20005, 10, false, false, values.data(), removed.data());
    EXPECT_EQ(removed, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));

    // The regression over a range that reaches into a gap counts only what arrived.
    bool ok = false;
    double average = 0, slope = 0, intercept = 0;
    long samples = 0;
    TwoPointCalc::getSlopeInterceptAverage(ds, ok, ds.timeOfLocation(pre - 20100),
                                           ds.timeOfLocation(pre - 19000), 1, average, slope,
                                           intercept, &samples);
    ASSERT_TRUE(ok);
    EXPECT_EQ(samples, pre - 19000 - (pre - 20000));

    // The text export leaves them out.
    const DataExport::Outcome copied = DataExport::copyDataToClipboardOnly(
        ds, 1, DataExport::CopyPairs, ds.timeOfLocation(pre - 20009),
        ds.timeOfLocation(pre - 19990));
    ASSERT_TRUE(copied.done) << copied.failure;
    EXPECT_EQ(std::count(ui.clipboard().begin(), ui.clipboard().end(), '\n'), 10);
    ASSERT_TRUE(DataExport::copyDataToClipboardOnly(ds, 1, DataExport::CopyTimes,
                                                    ds.timeOfLocation(pre - 20009),
                                                    ds.timeOfLocation(pre - 19990))
                    .done);
    EXPECT_EQ(std::count(ui.clipboard().begin(), ui.clipboard().end(), '\n'), 10);
}

TEST_F(IncompleteData, EachProblemIsSaidAtTheOpening) {
    std::vector<std::uint16_t> samples(4000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint16_t>(3000 - i / 4);
    }
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings, channel;
        std::string said; // empty: nothing to say
        bool calibration;
    } cases[] = {
        {"a whole test", {}, {}, "", false},
        {"a raw file shorter than the set says",
         {{"NumPtsDownloaded", "1048576"}},
         {},
         "holds 4000 samples, but the set file says 1048576 were downloaded "
         "(\"NumPtsDownloaded\"): the rest of the test is missing.",
         false},
        {"an unreadable record of samples never received",
         {{"PtsNotReceived", "5-"}},
         {},
         "\"PtsNotReceived\" of section [settings] of ",
         false},
        {"unit resistance far too low",
         {},
         {{"Unit resistance", "1e-9"}},
         "\"Unit resistance\" is 1e-9 (a probe has 0.8 to 1800 ohms per unit length)",
         true},
        {"unit resistance far too high",
         {},
         {{"Unit resistance", "1e9"}},
         "\"Unit resistance\" is 1e9",
         true},
        {"unit resistance at the edges", {}, {{"Unit resistance", "0,8"}}, "", false},
        {"RP the recorder cannot store",
         {},
         {{"RP", "-2147483648"}},
         "\"RP\" is -2147483648 (the recorder stores 0 to 16665)",
         true},
        {"a reading beyond 14 bits", {}, {{"VS3", "16384"}}, "\"VS3\" is 16384", true},
        {"a gain the recorder cannot store", {}, {{"KVT", "2000000"}}, "\"KVT\" is 2000000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string set = DataSetFixture::write(dir.path(), "s", samples, 100);
        for (const auto& kv : c.settings) {
            SettingsValues::writeIniStr(set, "settings", kv.first, kv.second);
        }
        for (const auto& kv : c.channel) {
            SettingsValues::writeIniStr(set, "Channel1", kv.first, kv.second);
        }
        DataSet& ds = open(set);
        if (c.said.empty()) {
            EXPECT_TRUE(ds.dataProblems().empty()) << ds.dataProblems().front();
        } else {
            ASSERT_EQ(ds.dataProblems().size(), 1u);
            EXPECT_NE(ds.dataProblems().front().find(c.said), std::string::npos)
                << ds.dataProblems().front();
            EXPECT_TRUE(mentions(ui.messages(), c.said)) << "shown even to a silent opening";
        }
        EXPECT_EQ(ds.calibrationImpossible(), c.calibration);
        DataSetRegistry::closeAllDataSets();
    }
}

} // namespace
