// The retrieval window's logic over the real control logic and the simulated recorder.
#include "core/recorder/UsbControlLogic.h"
#include "core/recorder/DeviceConnection.h"
#include "core/recordersim/RecorderSimulator.h"
#include "core/retrieval/RecorderControl.h"
#include "core/retrieval/RetrieveLogic.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/testdata/Qn2RecorderValues.h"

#include "tests/support/SimulatedRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each test retrieves from a SimulatedRecorder into its data folder and then inspects the messages
// shown and the files written.
class RetrieveWithSimulator : public ::testing::Test {
protected:
    // Every test gets a temporary documents folder through XDG_DOCUMENTS_DIR and a reminder pause
    // that returns at once. It also gets 1000 free megabytes, which lies above every free-space
    // warning band.
    void SetUp() override {
        ::setenv("XDG_DOCUMENTS_DIR", home.path().c_str(), 1);
        env.reminderPause = [] {};
        env.freeMegabytes = [](const std::string&) { return 1000L; };
    }
    // Unsets the variable so it does not carry over into later tests.
    void TearDown() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }

    // Retrieves under name into the recorder's data folder; answers the reminder with OK.
    void retrieve(UsbControlLogic& control, const std::string& name) {
        // The adapter lets RetrieveLogic drive the USB control logic through its recorder-control
        // interface.
        RecorderControlOf<UsbControlLogic> adapter(control);
        RetrieveLogic logic(adapter, env);
        logic.setFolder(recorder.dataFolder());
        // The folder is set before setUp, and the name and the unit resistance are entered before
        // retrieving; 10 lies inside the accepted 0.8 to 1800.
        logic.setUp();
        logic.nameEdited(name);
        logic.unitResEdited("10");
        // Clearing drops the messages from set-up, so ui.messages() holds only what retrieval
        // reports; the queued yes answers the reminder.
        ui.clear();
        ui.answerYes();
        logic.retrieveData();
        // lastStoredSet is the set file's path, and it stays empty when retrieval failed, as the
        // failure tests expect.
        stored = logic.lastStoredSet();
    }

    TempDir home;
    SimulatedRecorder recorder;
    ScriptedUserInteraction ui;
    RetrieveEnvironment env;
    std::string stored;
};

TEST_F(RetrieveWithSimulator, StoresTheWholeTest) {
    UsbControlLogic control;
    retrieve(control, "shot");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Test fully downloaded"});
    const std::string set = recorder.dataFolder() + "/shot.qn2";
    EXPECT_EQ(stored, set);
    EXPECT_EQ(storedValue(set, "settings", "Errors"), "F");
    EXPECT_EQ(storedValue(set, "Channel1", "Unit resistance"), "10");
    // The raw file holds 1048576 two-byte samples.
    EXPECT_EQ(fs::file_size(recorder.dataFolder() + "/shot.raw"), 2u * 1048576u);
}

TEST_F(RetrieveWithSimulator, ABrokenDownloadIsNotClaimedAsStored) {
    // The simulator breaks off the download at 40 %, so 60 % of 1048576, which is 629145.6 and is
    // shown as 629146 samples, never arrive; the files are kept but flagged.
    RecorderSimulator::setFailDownloadAtPercent(recorder.folder(), 40);
    UsbControlLogic control;
    retrieve(control, "broken");
    // The system's message, and below it the cause and the files kept.
    const std::string set = recorder.dataFolder() + "/broken.qn2";
    const std::string raw = recorder.dataFolder() + "/broken.raw";
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Error - data not stored\r\nThe download broke off at 40 %: "
                                       "629146 of the 1048576 samples were never received. Kept: " +
                                       set + " and " + raw +
                                       "; the set file names them, leaves them out of the "
                                       "analysis and says the download had errors."});
    EXPECT_EQ(stored, "");
    // Errors set to T and a PtsNotReceived key mark the kept set as incomplete; storedValue gives
    // (absent) for a missing key.
    EXPECT_EQ(storedValue(set, "settings", "Errors"), "T") << "the set says it is incomplete";
    EXPECT_NE(storedValue(set, "settings", "PtsNotReceived"), "(absent)");
}

TEST_F(RetrieveWithSimulator, NoRecorderIsNotClaimedAsStored) {
    ::setenv("QUENLO2_SIMULATOR", "none", 1);
    // With the simulator variable at none and the open connection closed, no recorder is found,
    // and the set file must not appear.
    DeviceConnection::close();
    UsbControlLogic control;
    retrieve(control, "nothing");
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Error - data not stored\r\nNo recorder was found (is the "
                                       "Quenlo II connected and switched on?); no files were "
                                       "written."});
    EXPECT_FALSE(fs::exists(recorder.dataFolder() + "/nothing.qn2"));
}

TEST_F(RetrieveWithSimulator, TheNextTestHasTheProgrammedSpeedAndPreTrigger) {
    {
        UsbControlLogic program;
        program.setForProgram();
        program.selectSpeed(250000);
        program.selectPreTrigger(75);
        ASSERT_TRUE(program.storeSettings());
    }
    UsbControlLogic control;
    retrieve(control, "programmed");
    ASSERT_EQ(ui.messages(), std::vector<std::string>{"Test fully downloaded"});
    // The stored set carries the programmed speed and the pre-trigger points that
    // Qn2RecorderValues gives for 75 %.
    EXPECT_EQ(storedValue(stored, "settings", "SampleSpeedInHz"), "250000");
    EXPECT_EQ(storedValue(stored, "settings", "PreTriggerPts"),
              std::to_string(Qn2RecorderValues::preTriggerPtsFor(75)));
}

} // namespace
