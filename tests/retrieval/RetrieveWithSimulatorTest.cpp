// The retrieval window's logic over the real control logic and the simulated recorder.
#include "recorderlink/USBControlLogic.h"
#include "recorderlink/USBforQN2.h"
#include "recorderlink/quenlo2/RecorderSimulator.h"
#include "retrieval/RecorderControl.h"
#include "retrieval/RetrieveLogic.h"
#include "settings/ScriptedUserInteraction.h"
#include "tools/Qn2RecorderValues.h"

#include "tests/recorderlink/SimulatedRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// SetUp points the documents folder at a temporary home, makes the reminder pause return at once,
// and reports 1000 MB free, so no check stops a retrieve.
class RetrieveWithSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DOCUMENTS_DIR", home.path().c_str(), 1);
        env.reminderPause = [] {};
        env.freeMegabytes = [](const std::string&) { return 1000L; };
    }
    void TearDown() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }

    // Retrieves under name into the recorder's data folder; answers the reminder with OK.
    void retrieve(USBControlLogic& control, const std::string& name) {
        // The steps follow the window's order: folder, Setup, name, then unit resistance. ui is
        // cleared just before RetrieveData so messages() holds only what the retrieve said, and
        // the queued yes answers the reminder.
        RecorderControlOf<USBControlLogic> adapter(control);
        RetrieveLogic logic(adapter, env);
        logic.setFolder(recorder.dataFolder());
        logic.Setup();
        logic.nameEdited(name);
        logic.unitResEdited("10");
        ui.clear();
        ui.answerYes();
        logic.RetrieveData();
        // lastStoredSet stays empty when nothing was stored, as the failure tests expect.
        stored = logic.lastStoredSet();
    }

    TempDir home;
    SimulatedRecorder recorder;
    ScriptedUserInteraction ui;
    RetrieveEnvironment env;
    std::string stored;
};

TEST_F(RetrieveWithSimulator, StoresTheWholeTest) {
    USBControlLogic control;
    retrieve(control, "shot");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Test fully downloaded"});
    const std::string set = recorder.dataFolder() + "/shot.qn2";
    EXPECT_EQ(stored, set);
    EXPECT_EQ(storedValue(set, "settings", "Errors"), "F");
    EXPECT_EQ(storedValue(set, "Channel1", "Unit resistance"), "10");
    // The raw file holds two bytes for each of the 1048576 samples.
    EXPECT_EQ(fs::file_size(recorder.dataFolder() + "/shot.raw"), 2u * 1048576u);
}

TEST_F(RetrieveWithSimulator, ABrokenDownloadIsNotClaimedAsStored) {
    // The break point is set before the control is made, so this retrieve stops at 40 %.
    RecorderSimulator::SetFailDownloadAtPercent(recorder.folder(), 40);
    USBControlLogic control;
    retrieve(control, "broken");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Error - data not stored"});
    EXPECT_EQ(stored, "");
    const std::string set = recorder.dataFolder() + "/broken.qn2";
    EXPECT_EQ(storedValue(set, "settings", "Errors"), "T") << "the set says it is incomplete";
}

TEST_F(RetrieveWithSimulator, NoRecorderIsNotClaimedAsStored) {
    ::setenv("QUENLO2_SIMULATOR", "none", 1);
    // Closes any connection left open so that the control made next connects afresh under the
    // "none" setting.
    USBforQN2::Close();
    USBControlLogic control;
    retrieve(control, "nothing");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Error - data not stored"});
    EXPECT_FALSE(fs::exists(recorder.dataFolder() + "/nothing.qn2"));
}

TEST_F(RetrieveWithSimulator, TheNextTestHasTheProgrammedSpeedAndPreTrigger) {
    {
        USBControlLogic program;
        program.SetForProgram();
        program.selectSpeed(250000);
        program.selectPreTrigger(75);
        ASSERT_TRUE(program.StoreSettings());
    }
    USBControlLogic control;
    retrieve(control, "programmed");
    ASSERT_EQ(ui.messages(), std::vector<std::string>{"Test fully downloaded"});
    EXPECT_EQ(storedValue(stored, "settings", "SampleSpeedInHz"), "250000");
    EXPECT_EQ(storedValue(stored, "settings", "PreTriggerPts"),
              std::to_string(Qn2RecorderValues::preTriggerPtsFor(75)));
}

} // namespace
