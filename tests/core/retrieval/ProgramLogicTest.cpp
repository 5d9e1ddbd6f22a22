// The programming window's test bench without a window.
#include "core/retrieval/ProgramLogic.h"
#include "core/retrieval/ProgramView.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"

#include "tests/core/retrieval/FakeRecorderControl.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

// Counts the two view calls the logic makes, so tests can check how often each happened.
class ClosingView final : public ProgramView {
public:
    void closeToIntro() override { ++closes; }
    void focusComment() override { ++commentFocus; }
    int closes = 0;
    int commentFocus = 0;
};

class ProgramLogicTest : public ::testing::Test {
protected:
    void SetUp() override { logic.setView(&view); }
    TempDir dir;
    ScriptedUserInteraction ui;
    FakeRecorderControl control;
    ClosingView view;
    // Declared after dir, control and view, so those are built first and are ready when logic is
    // constructed with them.
    ProgramLogic logic{control, dir.file("test06")};
};

TEST_F(ProgramLogicTest, FirstValuesAndUnitLabel) {
    EXPECT_EQ(logic.fileName(), dir.file("test06"));
    EXPECT_EQ(logic.comment(), "comment");
    EXPECT_EQ(logic.unitLabel(), "ohms/m");
    logic.setMetres(false);
    EXPECT_EQ(logic.unitLabel(), "ohms/ft");
    // The letter is dropped and the comma kept: "1a2,5" becomes "12,5".
    logic.unitResEdited("1a2,5");
    EXPECT_EQ(logic.unitRes(), "12,5");
}

TEST_F(ProgramLogicTest, TestAndDownloadDoNothingWithoutARecorder) {
    control.cableIsOpen = false;
    logic.test();
    logic.download();
    // With the cable closed, test and download each stop after InitCable and show nothing.
    EXPECT_EQ(control.calls, (Calls{"InitCable", "InitCable"}));
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(ProgramLogicTest, TestPassesTheValuesAndListsTheCalibration) {
    logic.setComment("a\r\nb");
    logic.unitResEdited("12");
    logic.test();
    logic.test();
    EXPECT_EQ(control.calls, (Calls{"InitCable", "SetUserValues", "CheckForSettings", "InitCable",
                                    "SetUserValues", "CheckForSettings"}));
    // The line break is passed as "[nl]" and the time and date as "Date"; metres stay on by
    // default.
    EXPECT_EQ(control.comment, "a[nl]b");
    EXPECT_EQ(control.timeDate, "Date");
    EXPECT_TRUE(control.metres);
}

TEST_F(ProgramLogicTest, DownloadStoresUnderTheFileNameAndReportsEveryFailure) {
    logic.download();
    EXPECT_EQ(control.calls, (Calls{"InitCable", "CheckForSettings", "sFileNameRoot",
                                    "SetUserValues", "StoreTestToFile"}));
    EXPECT_EQ(control.root, dir.file("test06"));
    EXPECT_TRUE(ui.messages().empty());
    // Codes 1, 4 and 6 each give the same error; a cause from the control is added after a CRLF.
    for (long code : {1L, 4L, 6L}) {
        SCOPED_TRACE(code);
        ui.clear();
        control.storeCode = code;
        logic.download();
        EXPECT_EQ(ui.messages(), Calls{"Error - data not stored"});
    }
    ui.clear();
    control.cause = "No recorder was found; no files were written.";
    logic.download();
    EXPECT_EQ(ui.messages(), Calls{"Error - data not stored\r\n" + control.cause});
}

// Scripted answers are used in the order they are asked for. An existing test06.qn2 makes download
// ask yes/no, and No stops after CheckForSettings before any file name is set.
TEST_F(ProgramLogicTest, DownloadAsksBeforeReplacingASetAndNamesLostCharacters) {
    writeBytes(dir.file("test06.qn2"), "x");
    ui.answerNo();
    logic.download();
    EXPECT_EQ(ui.lastOf(ScriptedUserInteraction::Kind::YesNo),
              "The data set " + dir.file("test06") + " exists already. Replace it?");
    EXPECT_EQ(control.calls, (Calls{"InitCable", "CheckForSettings"}));

    control.calls.clear();
    // Characters the set file cannot hold are raised first. Cancel focuses the comment and stores
    // nothing; OK, then replacing the set, stores each such character as "?".
    logic.setComment("\xCE\xA9 test");
    ui.answerNo(); // cancel at the lost characters
    logic.download();
    EXPECT_EQ(view.commentFocus, 1);
    EXPECT_EQ(control.calls, (Calls{"InitCable", "CheckForSettings"}));
    ui.answerYes(); // OK: replaced
    ui.answerYes(); // replace the set
    logic.download();
    EXPECT_EQ(control.comment, "? test");
    EXPECT_EQ(control.root, dir.file("test06"));
}

TEST_F(ProgramLogicTest, SetupPassesTheNoRecorderErrorAndEventsClose) {
    control.throwOnProgram = true;
    // The error from setForProgram leaves setupForProgramQn2 as the same NumberedError type.
    EXPECT_THROW(logic.setupForProgramQn2(), NumberedError);
    control.throwOnProgram = false;
    EXPECT_NO_THROW(logic.setupForProgramQn2());
    // controlClosed sends the view back to the intro once.
    logic.controlClosed();
    EXPECT_EQ(view.closes, 1);
}

} // namespace
