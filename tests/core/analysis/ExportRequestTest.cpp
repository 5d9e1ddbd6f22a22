/*
 * Tests ExportRequest's static checks. parseTime turns text into a time. timeOrderProblem,
 * rangeProblem and graphProblem return an empty string when the input is acceptable and an
 * explanation otherwise. graphRange gives the time span a graph covers. The fixture writes a
 * 2000-sample data set with one event graph section, so opening it gives two graphs to check
 * against.
 */
#include "core/analysis/ExportRequest.h"

#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace {

// Text may carry surrounding spaces, a sign and an exponent. Commas, unit suffixes, hexadecimal,
// infinity, NaN and values that overflow (1e999) are all rejected.
TEST(ExportRequest, TimesMustBeFiniteDecimalNumbers) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12.5", true, 12.5}, {"-3e-2", true, -0.03},  {" 7 ", true, 7},  {"+0", true, 0},
        {"", false, 0},       {"abc", false, 0},       {"1,5", false, 0}, {"1.5ms", false, 0},
        {"inf", false, 0},    {"-infinity", false, 0}, {"nan", false, 0}, {"0x10", false, 0},
        {"1e999", false, 0},  {"1e", false, 0},        {"--1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The output is compared only for accepted cases, so what parseTime leaves in v on failure
        // is not checked.
        double v = -1;
        EXPECT_EQ(ExportRequest::parseTime(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

TEST(ExportRequest, TimesMustDifferAndComeInOrder) {
    EXPECT_EQ(ExportRequest::timeOrderProblem(1, 2), "");
    // Times in messages are written with at least one decimal, so 2 appears as "2.0" and 2.5 stays
    // "2.5".
    EXPECT_EQ(ExportRequest::timeOrderProblem(2, 2), "the start and end times are equal (2.0)");
    EXPECT_EQ(ExportRequest::timeOrderProblem(3, 2.5),
              "the start time 3.0 is after the end time 2.5");
}

class ExportRequestData : public ::testing::Test {
protected:
    void SetUp() override {
        // Every sample holds the same value, 3000; only the number of samples matters for the time
        // range.
        set = DataSetFixture::write(dir.path(), "r", std::vector<std::uint16_t>(2000, 3000));
        // One event graph next to the recording's own graph gives the two graphs that graphProblem
        // reports.
        SettingsValues::writeIniStr(set, "settings", "NrEventGraphs", "1");
        DataSetFixture::addSection(set, "Event1",
                                   {{"EventTitle", "E"},
                                    {"EventChannelNr", "1"},
                                    {"StartTimeInMilliSec", "0.25"},
                                    {"EndTimeMilliSec", "0.75"}});
    }
    DataSet* open() {
        if (!DataSetRegistry::openDataSet(set, true)) {
            return nullptr;
        }
        // The registry counts from 1, so the set just opened is the one at index dataSetCount().
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }

    TempDir dir;
    std::string set;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
};

TEST_F(ExportRequestData, RangeMustLieWithinTheRecording) {
    DataSet* ds = open();
    ASSERT_NE(ds, nullptr);
    // 1 MHz, no pre-trigger: location k at (k - 1) us; plotted locations 1..1999.
    const double first = ds->timeOfLocation(1), last = ds->timeOfLocation(1999);
    EXPECT_NEAR(first, 0.0, 1e-12);
    EXPECT_NEAR(last, 1.998, 1e-12);
    // At 1 us per location, half a step is 0.0005 ms. So -0.0004 and 1.998 + 0.0004 are accepted,
    // while -0.0006 and 1.9986 fall outside.
    const struct {
        const char* name;
        double from, to;
        bool ok;
    } cases[] = {
        {"whole recording", first, last, true},
        {"within half a step", -0.0004, 1.9984, true},
        {"before the start", -0.0006, 1.0, false},
        {"after the end", 0.5, 1.9986, false},
        {"infinite", 0.5, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = ExportRequest::rangeProblem(*ds, c.from, c.to);
        EXPECT_EQ(problem.empty(), c.ok) << problem;
    }
    // A time past the end is named in the message together with the recording's span.
    EXPECT_EQ(ExportRequest::rangeProblem(*ds, 0.5, 2.5),
              "the time 2.5 is outside the recording (0.0 to 1.998 ms)");
}

TEST_F(ExportRequestData, GraphMustExistAndNotBeDeleted) {
    DataSet* ds = open();
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ExportRequest::graphProblem(*ds, 1), "");
    EXPECT_EQ(ExportRequest::graphProblem(*ds, 2), "");
    EXPECT_EQ(ExportRequest::graphProblem(*ds, 3),
              "graph 3 does not exist (the data set has 2 graphs)");
    EXPECT_EQ(ExportRequest::graphProblem(*ds, 0),
              "graph 0 does not exist (the data set has 2 graphs)");
    // A deleted graph still counts towards the total; only its own check changes.
    ds->graph(2)->setAsDeleted();
    EXPECT_EQ(ExportRequest::graphProblem(*ds, 2), "graph 2 has been deleted");

    DataSetRegistry::closeAllDataSets();
    // With the raw file gone, the set still opens, but graphProblem then reports the unreadable
    // raw data.
    std::filesystem::remove(dir.file("r.raw"));
    ds = open();
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ExportRequest::graphProblem(*ds, 1), "the raw data of the data set cannot be read");
}

TEST_F(ExportRequestData, GraphRangeIsTheRecordingOrTheStoredTimes) {
    DataSet* ds = open();
    ASSERT_NE(ds, nullptr);
    double from = 0, to = 0;
    ExportRequest::graphRange(*ds, 1, from, to);
    // Graph 1 spans the whole plotted recording, which maps back to locations 1 and 1999.
    EXPECT_EQ(ds->locationOfTime(from), 1);
    EXPECT_EQ(ds->locationOfTime(to), 1999);
    ExportRequest::graphRange(*ds, 2, from, to);
    EXPECT_DOUBLE_EQ(from, 0.25);
    EXPECT_DOUBLE_EQ(to, 0.75);
}

} // namespace
