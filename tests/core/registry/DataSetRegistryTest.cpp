/*
 * Exercises the static DataSetRegistry against a headless RecordingGraphShell, so tests assert on
 * the shell's logged call strings and recorded windows. The tests cover how data set numbers are
 * given out, which set and graph are current, how messages reach the current graph window, and
 * when dialogs are closed. They also check where control goes after leaving the graphs. The last
 * test installs a separate Registry with ScopedRegistry and checks that data sets and picked
 * points are kept apart until it leaves scope.
 */
#include "core/registry/DataSetRegistry.h"

#include "core/base/ScriptedUserInteraction.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/registry/PointPicking.h"
#include "core/registry/Registry.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    std::string makeSet(const std::string& name) {
        // Writes a recording of 500 samples, all 2000, with 10 as the last fixture argument, and
        // returns the path of its set file.
        return DataSetFixture::write(dir.path(), name, std::vector<std::uint16_t>(500, 2000), 10);
    }
    TempDir dir;
    ScriptedUserInteraction ui;
    // Declared after dir, so the shell is destroyed before the temporary folder is removed.
    RecordingGraphShell shell;
};

TEST_F(RegistryTest, SlotsOnlyGrowAndAFailedOpenLeavesItsSlot) {
    EXPECT_FALSE(DataSetRegistry::dataSetsOpen());
    ASSERT_TRUE(DataSetRegistry::openDataSet(makeSet("a"), true));
    ASSERT_TRUE(DataSetRegistry::openDataSet(makeSet("b"), true));
    // The failed open adds no set: the count stays 2 and number 3 stays empty until c is opened
    // into it.
    EXPECT_FALSE(DataSetRegistry::openDataSet(dir.file("absent.qn2"), true));
    EXPECT_EQ(DataSetRegistry::dataSetCount(), 2);
    EXPECT_EQ(DataSetRegistry::dataSet(3), nullptr);
    ASSERT_TRUE(DataSetRegistry::openDataSet(makeSet("c"), true));
    EXPECT_EQ(DataSetRegistry::dataSetCount(), 3);
    EXPECT_EQ(DataSetRegistry::dataSet(3)->dataSetNr(), 3);
    // The last opened data set's channel graph is current.
    EXPECT_EQ(DataSetRegistry::curDataSetNr(), 3);
    EXPECT_EQ(DataSetRegistry::curGraphNr(), 1);

    // Closing all three sets must log exactly three ExitClose entries and end with showToolPalette
    // 0.
    DataSetRegistry::closeAllDataSets();
    EXPECT_EQ(DataSetRegistry::dataSetCount(), 0);
    EXPECT_FALSE(DataSetRegistry::dataSetsOpen());
    EXPECT_EQ(shell.log().back(), "showToolPalette 0");
    int closed = 0;
    for (const auto& entry : shell.log()) {
        // rfind with start position 0 acts as a prefix test: it is 0 only when the entry begins
        // with ExitClose.
        closed += entry.rfind("ExitClose", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(closed, 3);
}

TEST_F(RegistryTest, MessagesReachTheCurrentGraphOnceAndNeverNest) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(makeSet("m"), true));
    RecordingGraphWindow* w = shell.windows()[0];
    // Drops the messages logged while the set was being opened, so only this test's sends are
    // compared.
    w->messages.clear();
    // A message sent while another is being delivered is dropped.
    w->onMessage = [](long code) {
        if (code == 3) {
            DataSetRegistry::sendCurGraphMsg(2);
        }
    };
    // Delivering 3 triggers a nested send of 2; the expected list 3, 9 shows the nested send is
    // dropped while the later send of 9 still arrives.
    DataSetRegistry::sendCurGraphMsg(3);
    DataSetRegistry::sendCurGraphMsg(9);
    EXPECT_EQ(w->messages, (std::vector<long>{3, 9}));
    // Negative graph numbers address no window.
    DataSetRegistry::dataSet(1)->sendGraphMsg(-1, 5);
    EXPECT_EQ(w->messages.size(), 2u);

    // Resetting the toolbar presses the NormalMouse tool and sends message 45 to the current
    // graph.
    DataSetRegistry::resetGraphToolbar();
    EXPECT_TRUE(shell.logged("pressTool NormalMouse"));
    EXPECT_EQ(w->messages.back(), 45);
}

TEST_F(RegistryTest, DialogsCloseOnlyWhenOpen) {
    // With nothing open, these closes must not reach the shell at all.
    DataSetRegistry::closeAxisDialog();
    DataSetRegistry::closePointsBoxIfOpen();
    EXPECT_FALSE(shell.logged("closeAxisDialog"));
    EXPECT_FALSE(shell.logged("closePointsBox"));
    DataSetRegistry::openAxisDialog(0, 0, 1, 1);
    DataSetRegistry::openPointsBoxForGraph();
    DataSetRegistry::closeAxisDialog();
    DataSetRegistry::closePointsBoxIfOpen();
    EXPECT_TRUE(shell.logged("closeAxisDialog"));
    EXPECT_TRUE(shell.logged("closePointsBox"));
    int type = 0, code = 0;
    // Thickness codes 14 and 15 map to line types 43 and 44 in both directions; code 16 has no
    // mapping and returns false.
    EXPECT_TRUE(DataSetRegistry::lineTypeFromThicknessCode(14, type));
    EXPECT_EQ(type, 43);
    EXPECT_TRUE(DataSetRegistry::thicknessCodeFromLineType(44, code));
    EXPECT_EQ(code, 15);
    EXPECT_FALSE(DataSetRegistry::lineTypeFromThicknessCode(16, type));
}

TEST_F(RegistryTest, LeavingTheGraphsShowsTheNextWindow) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(makeSet("x"), true));
    // analyzeFile closes the set and shows the open-set dialog, whereas exitGraphs on the next set
    // ends at the intro box.
    DataSetRegistry::dataSet(1)->graph(1)->analyzeFile();
    EXPECT_EQ(DataSetRegistry::dataSetCount(), 0);
    EXPECT_EQ(shell.log().back(), "showOpenSetDialog");
    ASSERT_TRUE(DataSetRegistry::openDataSet(makeSet("y"), true));
    DataSetRegistry::dataSet(1)->graph(1)->exitGraphs();
    EXPECT_EQ(shell.log().back(), "showIntroBox");
}

TEST_F(RegistryTest, AnInstalledRegistryKeepsItsOwnDataSetsAndPoints) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(makeSet("outer"), true));
    // This point is stored in the outer registry before the inner one is installed.
    PointPicking::store().setClickedPoint(1, 2);
    const std::size_t outerWindows = shell.windows().size();
    {
        Registry inner;
        // While installed, the static DataSetRegistry and PointPicking calls act on inner; the
        // outer state returns when installed goes out of scope.
        const ScopedRegistry installed(inner);
        EXPECT_FALSE(DataSetRegistry::dataSetsOpen());
        EXPECT_EQ(DataSetRegistry::dataSet(1), nullptr);
        ASSERT_TRUE(DataSetRegistry::openDataSet(makeSet("inner"), true));
        EXPECT_EQ(inner.dataSetCount(), 1);
        EXPECT_EQ(DataSetRegistry::curDataSet(), inner.dataSet(1));
        EXPECT_EQ(DataSetRegistry::curDataSet()->fileNoPathNoExtDotAtEnd(), "inner.");
        // Its graphs got the inner registry's headless windows, and its picked points are apart.
        EXPECT_EQ(shell.windows().size(), outerWindows);
        double t = 0, v = 0;
        EXPECT_FALSE(PointPicking::getClickedPoint(t, v));
    }
    // After the block, the outer set and its clicked point 1, 2 are back as they were.
    EXPECT_EQ(DataSetRegistry::dataSetCount(), 1);
    EXPECT_EQ(DataSetRegistry::curDataSet()->fileNoPathNoExtDotAtEnd(), "outer.");
    double t = 0, v = 0;
    ASSERT_TRUE(PointPicking::getClickedPoint(t, v));
    EXPECT_EQ(t, 1);
    EXPECT_EQ(v, 2);
}

} // namespace
