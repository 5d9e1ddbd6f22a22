// Data sets of known VOD from the physical model: the regression over each column segment
// must give back the segment's VOD, whatever the sample speed, unit or noise.
#include "core/analysis/TwoPointCalc.h"
#include "core/dataset/DataSet.h"
#include "core/graph/TwoPointTexts.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/testdata/Qn2TestData.h"
#include "core/testdata/Qn2VodModel.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is a fraction of each segment's VOD; noisier or coarser cases get a wider one.
TEST(VodRecovery, RegressionGivesBackEachSegmentsVod) {
    const struct {
        const char* name;
        long speed;
        bool metres;
        double noise;
        std::vector<ColumnSegment> column;
        double tolerance; // relative
    } cases[] = {
        {"booster then column at 1 MHz", 1000000, true, 0.7, {{0.5, 5200}, {5.5, 6100}}, 0.003},
        {"slow emulsion at 250 kHz", 250000, true, 0.7, {{6.0, 3400}}, 0.003},
        {"feet at 100 kHz", 100000, false, 0.5, {{3.0, 15000}, {15.0, 19500}}, 0.005},
        {"noise free", 500000, true, 0.0, {{2.0, 4500}, {4.0, 7000}}, 0.001},
    };
    TempDir dir;
    ScriptedUserInteraction ui;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Qn2ModelParams p;
        p.sampleSpeedHz = c.speed;
        p.metres = c.metres;
        p.noiseLsb = c.noise;
        p.column = c.column;
        // The probe is exactly as long as the column, the sum of the segment lengths.
        p.probeLength = 0;
        for (const auto& s : c.column) {
            p.probeLength += s.length;
        }
        // The model gives the true VOD and time span of each segment to check against.
        const Qn2VodModel model(p);
        const auto paths = Qn2TestData::writeDataSet(p, dir.path(), "vod", true);
        ASSERT_TRUE(DataSetRegistry::openDataSet(paths.setFile, true));
        // Each case closes every set at its end, so the set just opened is index 1 again.
        DataSet& ds = *DataSetRegistry::dataSet(1);
        for (const SegmentTruth& seg : model.segments()) {
            // The middle 80 % of the segment, away from the corners of the distance curve.
            const double span = seg.endTimeMs - seg.startTimeMs;
            bool ok = false;
            double average = 0, slope = 0, intercept = 0;
            TwoPointCalc::getSlopeInterceptAverage(ds, ok, seg.startTimeMs + 0.1 * span,
                                                   seg.endTimeMs - 0.1 * span, 1, average,
                                                   slope, intercept);
            ASSERT_TRUE(ok);
            // The slope is distance per millisecond; times 1000 gives it per second, the unit of
            // the segment's VOD.
            EXPECT_NEAR(slope * 1000, seg.vod, seg.vod * c.tolerance) << "segment " << seg.vod;
        }
        // The VOD unit follows the model's choice of metres or feet.
        EXPECT_EQ(ds.graph(1)->vodUnits(), c.metres ? "m/s" : "ft/s");
        DataSetRegistry::closeAllDataSets();
    }
}

} // namespace
