#include "core/registry/DataSetRegistry.h"

#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/base/ScriptedUserInteraction.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    std::string makeSet(const std::string& name) {
        return DataSetFixture::write(dir.path(), name, std::vector<std::uint16_t>(500, 2000), 10);
    }
    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
};

TEST_F(RegistryTest, SlotsOnlyGrowAndAFailedOpenLeavesItsSlot) {
    EXPECT_FALSE(DataSetRegistry::bDataSetsOpen());
    ASSERT_TRUE(DataSetRegistry::OpenDataSet(makeSet("a"), true));
    ASSERT_TRUE(DataSetRegistry::OpenDataSet(makeSet("b"), true));
    EXPECT_FALSE(DataSetRegistry::OpenDataSet(dir.file("absent.qn2"), true));
    EXPECT_EQ(DataSetRegistry::lDataSetCount(), 2);
    EXPECT_EQ(DataSetRegistry::dataSet(3), nullptr);
    ASSERT_TRUE(DataSetRegistry::OpenDataSet(makeSet("c"), true));
    EXPECT_EQ(DataSetRegistry::lDataSetCount(), 3);
    EXPECT_EQ(DataSetRegistry::dataSet(3)->lDataSetNr(), 3);
    // The last opened data set's channel graph is current.
    EXPECT_EQ(DataSetRegistry::lCurDataSetNr(), 3);
    EXPECT_EQ(DataSetRegistry::lCurGraphNr(), 1);

    DataSetRegistry::CloseAllDataSets();
    EXPECT_EQ(DataSetRegistry::lDataSetCount(), 0);
    EXPECT_FALSE(DataSetRegistry::bDataSetsOpen());
    EXPECT_EQ(shell.log().back(), "showToolPalette 0");
    int closed = 0;
    for (const auto& entry : shell.log()) {
        closed += entry.rfind("ExitClose", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(closed, 3);
}

TEST_F(RegistryTest, MessagesReachTheCurrentGraphOnceAndNeverNest) {
    ASSERT_TRUE(DataSetRegistry::OpenDataSet(makeSet("m"), true));
    RecordingGraphWindow* w = shell.windows()[0];
    w->messages.clear();
    // A message sent while another is being delivered is dropped.
    w->onMessage = [](long code) {
        if (code == 3) {
            DataSetRegistry::SendCurGraphMsg(2);
        }
    };
    DataSetRegistry::SendCurGraphMsg(3);
    DataSetRegistry::SendCurGraphMsg(9);
    EXPECT_EQ(w->messages, (std::vector<long>{3, 9}));
    // Negative graph numbers address no window.
    DataSetRegistry::dataSet(1)->SendGraphMsg(-1, 5);
    EXPECT_EQ(w->messages.size(), 2u);

    DataSetRegistry::ResetGraphToolbar();
    EXPECT_TRUE(shell.logged("pressTool NormalMouse"));
    EXPECT_EQ(w->messages.back(), 45);
}

TEST_F(RegistryTest, DialogsCloseOnlyWhenOpen) {
    DataSetRegistry::CloseAxisDialog();
    DataSetRegistry::ClosePointsBoxIfOpen();
    EXPECT_FALSE(shell.logged("closeAxisDialog"));
    EXPECT_FALSE(shell.logged("closePointsBox"));
    DataSetRegistry::OpenAxisDialog(0, 0, 1, 1);
    DataSetRegistry::OpenPointsBoxForGraph();
    DataSetRegistry::CloseAxisDialog();
    DataSetRegistry::ClosePointsBoxIfOpen();
    EXPECT_TRUE(shell.logged("closeAxisDialog"));
    EXPECT_TRUE(shell.logged("closePointsBox"));
    int type = 0, code = 0;
    EXPECT_TRUE(DataSetRegistry::LineTypeFromThicknessCode(14, type));
    EXPECT_EQ(type, 43);
    EXPECT_TRUE(DataSetRegistry::ThicknessCodeFromLineType(44, code));
    EXPECT_EQ(code, 15);
    EXPECT_FALSE(DataSetRegistry::LineTypeFromThicknessCode(16, type));
}

TEST_F(RegistryTest, LeavingTheGraphsShowsTheNextWindow) {
    ASSERT_TRUE(DataSetRegistry::OpenDataSet(makeSet("x"), true));
    DataSetRegistry::dataSet(1)->graph(1)->AnalyzeFile();
    EXPECT_EQ(DataSetRegistry::lDataSetCount(), 0);
    EXPECT_EQ(shell.log().back(), "showOpenSetDialog");
    ASSERT_TRUE(DataSetRegistry::OpenDataSet(makeSet("y"), true));
    DataSetRegistry::dataSet(1)->graph(1)->ExitGraphs();
    EXPECT_EQ(shell.log().back(), "showIntroBox");
}

} // namespace
