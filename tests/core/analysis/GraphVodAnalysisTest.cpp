// The samples the VOD statistics and regions work on, against the data set's own location
// values: removed locations left out, moved ones at their moved values, over more locations
// than one reading chunk holds.
#include "core/analysis/GraphVodAnalysis.h"
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(GraphVodAnalysis, SamplesAreTheUsableLocationsWithTheirValuesAndTimes) {
    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
    std::vector<std::uint16_t> samples(150000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint16_t>(3900 - (i % 3000));
    }
    const std::string set = DataSetFixture::write(dir.path(), "set", samples);
    SettingsValues::writeIniStr(set, "settings", "NrEventGraphs", "1");
    DataSetFixture::addSection(set, "Event1",
                               {{"EventTitle", "Event 1"},
                                {"EventChannelNr", "1"},
                                {"StartTimeInMilliSec", "0"},
                                {"EndTimeMilliSec", "150"}});
    ASSERT_TRUE(DataSetRegistry::openDataSet(set, true));
    DataSet& ds = *DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    const long first = 10, last = 149990;
    // Removed locations on both sides of the first chunk's end, and one moved.
    for (long loc : {first, first + 65535, first + 65536, first + 65537, 140000L}) {
        ds.storeRemovedPt(ds.timeOfLocation(loc), 2, 1);
    }
    ds.storeMovedPtAtLocation(2, 70000, 1.5);

    const GraphVodAnalysis::Samples s =
        GraphVodAnalysis::readSamples(ds, 2, ds.timeOfLocation(last), ds.timeOfLocation(first));
    std::vector<double> times, values;
    for (long loc = first; loc <= last; ++loc) {
        double v = 0;
        if (ds.locationValue(2, loc, v)) {
            times.push_back(ds.timeOfLocation(loc));
            values.push_back(v);
        }
    }
    EXPECT_EQ(times.size(), static_cast<std::size_t>(last - first + 1 - 5));
    EXPECT_EQ(s.distance, values);
    ASSERT_EQ(s.timeMs.size(), times.size());
    for (std::size_t k = 0; k < times.size(); k += 997) {
        EXPECT_NEAR(s.timeMs[k], times[k], 1e-9) << k;
    }
    EXPECT_NEAR(s.timeMs.back(), times.back(), 1e-9);
    DataSetRegistry::closeAllDataSets();
}

} // namespace
