// The retrieval window's state machine without a window, over a control that records its calls.
#include "core/retrieval/RetrieveLogic.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"
#include "core/base/UserFolders.h"
#include "core/retrieval/RetrieveView.h"

#include "tests/core/retrieval/FakeRecorderControl.h"
#include "tests/support/LocalTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Kind = ScriptedUserInteraction::Kind;

// Records every view call as a short text, in order, so a test can compare the whole sequence of
// panel, focus and busy changes.
class RecordingView final : public RetrieveView {
public:
    void showDownloading(bool shown) override { events.push_back(shown ? "panel" : "no panel"); }
    void focusName() override { events.push_back("focus name"); }
    void focusComment() override { events.push_back("focus comment"); }
    void closeToIntro() override { events.push_back("intro"); }
    void testStored(const std::string& set) override { events.push_back("stored " + set); }
    void setBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
    std::vector<std::string> events;
};

class RetrieveLogicTest : public ::testing::Test {
protected:
    // HOME and XDG_DOCUMENTS_DIR are pointed at a temporary folder before the logic loads. The
    // environment hooks read the fixture's fields at each call, so a test can change now, freeMb
    // or writable and the next call sees it. Two mounts are offered, "/" and "/media/usb".
    // Messages from setting up are cleared so each test sees only its own.
    void SetUp() override {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", home.file("docs").c_str(), 1);
        fs::create_directories(home.file("docs"));
        env.now = [this] { return now; };
        env.freeMegabytes = [this](const std::string&) { return freeMb; };
        env.folderWritable = [this](const std::string&) { return writable; };
        env.mounts = [] { return std::vector<std::string>{"/", "/media/usb"}; };
        env.reminderPause = [this] { ++pauses; };
        logic = std::make_unique<RetrieveLogic>(control, env);
        logic->setView(&view);
        logic->load();
        logic->setFolder(data.path());
        logic->setUp();
        ui.clear();
    }
    void TearDown() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }

    // Fills in what a user types for a retrieval that passes every check.
    void fillIn(const std::string& name = "shot1", const std::string& unitRes = "12.5") {
        // Sets name and unit resistance, then clears messages so only the retrieve's own messages
        // remain.
        logic->nameEdited(name);
        logic->unitResEdited(unitRes);
        ui.clear();
    }
    // Used to show that a refused retrieve left the data folder empty.
    std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            out.push_back(e.path().filename().string());
        }
        return out;
    }

    TempDir home;
    TempDir data;
    ScriptedUserInteraction ui;
    FakeRecorderControl control;
    RecordingView view;
    RetrieveEnvironment env;
    // Set to 2010-03-03 14:15:09 local time; the proposed names and time-and-date texts are built
    // from it.
    std::time_t now = localTimeAt(2010, 3, 3, 14, 15, 9);
    long freeMb = 1000;
    bool writable = true;
    int pauses = 0;
    std::unique_ptr<RetrieveLogic> logic;
};

TEST_F(RetrieveLogicTest, ProposesTheMonthsCounterNameAndTheTimeAndDate) {
    // SetUp proposed twice (load moves no counter; the folder change does not either).
    EXPECT_EQ(logic->name(), "2010Mar001");
    EXPECT_EQ(logic->timeDate(), "02:15 PM on 03 Mar 2010");
    EXPECT_EQ(logic->comment(), "Data retrieved from QuenloII at 02:15 PM on 03 Mar 2010");
    // Another setUp advances the month's counter: the name becomes 2010Mar002, and the config
    // holds 2 under "2010Mar".
    logic->setUp();
    EXPECT_EQ(logic->name(), "2010Mar002");
    int count = 0;
    bool found = false;
    UserFolders::getConfigIntCheckFound("Number of files downloaded", "2010Mar", count, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(count, 2);
    // April has its own key, so its counter starts again at 001.
    now = localTimeAt(2010, 4, 1, 9, 0, 0);
    logic->setUp();
    EXPECT_EQ(logic->name(), "2010Apr001");
}

TEST_F(RetrieveLogicTest, ATakenCounterNameGivesWayToTheTimeBasedName) {
    writeBytes(data.file("2010Mar002.qn2"), "x");
    logic->proposeFileName();
    // The time-based name is built from now: year 2010, month 3, "Mar", then 14h15m09.
    EXPECT_EQ(logic->name(), "M2010_3Mar14h15m09");
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "The file name 2010Mar002 is in use.  A name based on the exact "
                                "time is being used.");
}

TEST_F(RetrieveLogicTest, ACounterThatCannotAdvanceProposesPlmTest) {
    // A counter stored as 32767 cannot advance, so the fixed name PlmTest is proposed.
    SettingsValues::writeIniStr(UserFolders::configFileName(), "Number of files downloaded",
                                "2010Mar", "32767");
    logic->proposeFileName();
    EXPECT_EQ(logic->name(), "PlmTest");
}

TEST_F(RetrieveLogicTest, RetrieveStoresThroughTheControlAndReturnsToTheIntroBox) {
    fillIn();
    logic->setMetres(false);
    // The reminder is an OK/Cancel box, and Yes goes on to store.
    ui.answerYes(); // the reminder
    logic->retrieveData();
    EXPECT_EQ(ui.lastOf(Kind::OkCancel), "Ensure that the Communications Cable is connected to "
                                         "the computer and the Quenlo II.");
    EXPECT_EQ(ui.shown()[0].title, "  Reminder");
    EXPECT_EQ(pauses, 1);
    // The control gets the root first, then the user values, then the store.
    EXPECT_EQ(control.calls,
              (std::vector<std::string>{"sFileNameRoot", "SetUserValues", "StoreTestToFile"}));
    EXPECT_EQ(control.root, data.path() + "/shot1");
    EXPECT_FALSE(control.metres);
    EXPECT_EQ(control.unitRes, "12.5");
    EXPECT_EQ(control.timeDate, "02:15 PM on 03 Mar 2010");
    EXPECT_EQ(control.comment, "Data retrieved from QuenloII at 02:15 PM on 03 Mar 2010");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Test fully downloaded"});
    const std::string set = data.path() + "/shot1.qn2";
    // Busy wraps the whole store, and the intro and stored events come while the panel is still
    // shown.
    EXPECT_EQ(view.events, (std::vector<std::string>{"busy", "panel", "intro", "stored " + set,
                                                     "no panel", "idle"}));
    EXPECT_EQ(logic->lastStoredSet(), set);
    EXPECT_EQ(logic->name(), "2010Mar002") << "ready for the next test";
}

TEST_F(RetrieveLogicTest, EveryNonZeroCodeIsAFailure) {
    // -1 counts as a failure too, so only 0 means stored. No intro or stored event appears, and
    // lastStoredSet stays empty.
    for (long code : {1L, 2L, 3L, 4L, 5L, 6L, -1L}) {
        SCOPED_TRACE(code);
        view.events.clear();
        control.storeCode = code;
        fillIn();
        ui.clear();
        ui.answerYes();
        logic->retrieveData();
        EXPECT_EQ(ui.messages(), std::vector<std::string>{"Error - data not stored"});
        EXPECT_EQ(view.events, (std::vector<std::string>{"busy", "panel", "no panel", "idle"}));
        EXPECT_EQ(logic->lastStoredSet(), "");
    }
}

TEST_F(RetrieveLogicTest, AFailureShowsItsCauseBelowTheMessage) {
    // A non-empty cause is appended to the error after a CRLF.
    control.storeCode = 4;
    control.cause = "The download broke off at 40 %: 629146 of the 1048576 samples were never "
                    "received. Kept: a.qn2 and a.raw.";
    fillIn();
    ui.clear();
    ui.answerYes();
    logic->retrieveData();
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Error - data not stored\r\n" + control.cause});
    EXPECT_EQ(logic->lastStoredSet(), "");
}

TEST_F(RetrieveLogicTest, AFailingControlEndsWithCouldNotDownload) {
    fillIn();
    control.throwOnStore = true;
    ui.answerYes();
    logic->retrieveData();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Error - could not download data."});
    EXPECT_EQ(view.events, (std::vector<std::string>{"busy", "panel", "no panel", "idle"}));
    // storing() is false again after the exception, so the store flag does not stay set.
    EXPECT_FALSE(logic->storing());
}

TEST_F(RetrieveLogicTest, CancelOfTheReminderReturnsToTheIntroBoxWithoutStoring) {
    fillIn();
    // No at the reminder goes back to the intro box with no control call and no pause.
    ui.answerNo();
    logic->retrieveData();
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(view.events, std::vector<std::string>{"intro"});
}

TEST_F(RetrieveLogicTest, BadInputGivesItsMessageAndStoresNothing) {
    const std::string gone = data.file("gone");
    const std::string sub = data.file("sub");
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> messages;
    } cases[] = {
        {"unit resistance 0.79",
         [&] { logic->unitResEdited("0.79"); },
         {"Please re-enter a higher Unit Resistance"}},
        {"unit resistance 1800.1",
         [&] { logic->unitResEdited("1800.1"); },
         {"Please re-enter a lower Unit Resistance"}},
        {"unit resistance empty",
         [&] { logic->unitResEdited(""); },
         {"Please enter Unit Resistance", "Please re-enter Unit Resistance"}},
        {"deleted folder",
         [&] {
             // The folder exists when chosen and is removed afterwards, so only the check at
             // retrieve time finds it gone.
             fs::create_directory(gone);
             logic->setFolder(gone);
             fs::remove(gone);
         },
         {"The folder " + gone + " no longer exists.\r\nPlease choose another folder."}},
        {"read-only folder",
         [&] { writable = false; },
         {"The folder " + data.path() + " cannot be written to.\r\nPlease choose another folder."}},
        {"no free space",
         [&] { freeMb = 2; },
         {"There is not enough free space in " + data.path() +
          " to store a test (3 megabytes are needed).\r\nPlease choose another folder."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a passing setup: name, unit resistance, writable, free space and
        // folder are all reset, so one case's change does not carry into the next.
        fillIn();
        writable = true;
        freeMb = 1000;
        logic->setFolder(data.path());
        // 0.79 is too low and 1800.1 too high, an empty value gives two messages, and 2 MB is less
        // than the 3 needed.
        c.arrange();
        ui.clear();
        logic->retrieveData();
        EXPECT_EQ(ui.messages(), c.messages);
        EXPECT_EQ(ui.texts(Kind::OkCancel).size(), 0u) << "no reminder";
        EXPECT_TRUE(control.calls.empty());
        EXPECT_TRUE(filesIn(data.path()).empty());
    }
}

TEST_F(RetrieveLogicTest, PastedTextIsFilteredWithAMessage) {
    const struct {
        const char* pasted;
        const char* name;
    } cases[] = {{"../escape", "escape"}, {"a/b", "ab"}, {"my shot", "myshot"}, {"..", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        ui.clear();
        // Characters other than A-Z, a-z, digits and "_" are dropped with one message. "../escape"
        // becomes "escape", and ".." becomes empty, which turns Retrieve off.
        logic->nameEdited(c.pasted);
        EXPECT_EQ(logic->name(), c.name);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{"A file name holds only the letters "
                                                          "A-Z and a-z, digits and \"_\"."});
        EXPECT_EQ(logic->retrieveEnabled(), !std::string(c.name).empty());
    }
    ui.clear();
    logic->nameEdited("abc");
    logic->unitResEdited("1,5");
    EXPECT_TRUE(ui.messages().empty()) << "what the boxes take passes silently";
    // Letters are dropped from the unit resistance, leaving it empty, which the retrieve then
    // refuses with the empty-value messages.
    logic->unitResEdited("abc");
    EXPECT_EQ(logic->unitRes(), "");
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"The unit resistance holds only digits, \".\" and \",\"."});
    ui.clear();
    logic->retrieveData();
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Please enter Unit Resistance",
                                                       "Please re-enter Unit Resistance"}));
    EXPECT_TRUE(control.calls.empty());
}

TEST_F(RetrieveLogicTest, TakenNamesGetSuffixesThenARefusal) {
    // A name counts as taken if either its .qn2 or its .raw exists. Suffixes pile onto the last
    // candidate: shot1 is taken and shot1_b_ is taken, so shot1_b__c_ is used.
    for (const char* f : {"shot1.qn2", "shot1.raw", "shot1_b_.qn2"}) {
        writeBytes(data.file(f), "x");
    }
    fillIn();
    ui.answerYes();
    logic->retrieveData();
    EXPECT_EQ(control.root, data.path() + "/shot1_b__c_");

    writeBytes(data.file("shot1_b__c_.raw"), "x");
    control.calls.clear();
    view.events.clear();
    fillIn();
    // With shot1_b__c_.raw also present, no further name is tried: the message asks for another
    // name and the name box gets focus.
    logic->retrieveData();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Please choose another file name"});
    EXPECT_EQ(view.events, std::vector<std::string>{"focus name"});
    EXPECT_TRUE(control.calls.empty());
}

TEST_F(RetrieveLogicTest, ACommentWithCharactersASetFileCannotHoldIsNamedFirst) {
    fillIn();
    logic->setComment("\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB1\xD0\xB0 1");
    ui.answerNo(); // cancel: back to editing
    logic->retrieveData();
    // Cancel at the box that names the character goes back to editing, with the comment kept and
    // focused.
    ASSERT_EQ(ui.texts(Kind::OkCancel).size(), 1u);
    // The box text names a character together with its U+ code point.
    EXPECT_NE(ui.texts(Kind::OkCancel)[0].find("\xD0\x9F (U+041F)"), std::string::npos);
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(view.events, std::vector<std::string>{"focus comment"});
    EXPECT_EQ(logic->comment(), "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB1\xD0\xB0 1") << "kept for editing";

    // OK, then the reminder: the comment is stored with each such character replaced by "?".
    ui.answerYes(); // OK: stored with replacements
    ui.answerYes(); // the reminder
    logic->retrieveData();
    EXPECT_EQ(control.comment, "????? 1");
}

TEST_F(RetrieveLogicTest, DriveChangesWarnAndRevertWhenTheDriveIsFull) {
    // Changing drive sets the folder to the mount and reads its free space.
    logic->changeDrive("/media/usb");
    EXPECT_EQ(logic->folder(), "/media/usb");
    EXPECT_EQ(logic->freeSpaceCaption(), "1000 MB free");

    logic->setFolder(data.path());
    logic->setFileBoxForContinuousVod(); // saves the drive
    ui.clear();
    // With 0 MB free, the new drive is refused. After a zero-bytes message and a warning, drive
    // and folder go back to the ones saved.
    freeMb = 0;
    logic->changeDrive("/media/usb");
    EXPECT_EQ(logic->drive(), "/");
    EXPECT_EQ(logic->folder(), data.path());
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_EQ(ui.shown()[0].text, "Zero bytes available.");
    EXPECT_EQ(ui.shown()[1].title, "  Warning");
    EXPECT_EQ(ui.shown()[1].text, "Drive not valid for saving data file.");
}

TEST_F(RetrieveLogicTest, FreeSpaceIsShownForTheChosenFolder) {
    std::string asked;
    env.freeMegabytes = [&](const std::string& folder) {
        asked = folder;
        return 17L;
    };
    // A fresh logic with no view reads free space for the chosen folder; 17 MB is under 18, so a
    // warning naming "/" follows.
    RetrieveLogic other(control, env);
    other.setFolder(data.path());
    other.showFreeSpace();
    EXPECT_EQ(asked, data.path());
    EXPECT_EQ(other.freeSpaceCaption(), "17 MB free");
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("Warning, / has less than 18 megabytes free. \r\n", 0), 0u);
}

TEST_F(RetrieveLogicTest, FoldersFilesAndTheStartDirectory) {
    writeBytes(data.file("b.qn2"), "x");
    writeBytes(data.file("A.QN2"), "x");
    writeBytes(data.file("c.raw"), "x");
    // The trailing slash is dropped from the folder.
    logic->setFolder(data.path() + "/");
    EXPECT_EQ(logic->folder(), data.path());
    // Only .qn2 files are listed, matched without regard to case, so c.raw is left out.
    EXPECT_EQ(logic->setFiles(), (std::vector<std::string>{"A.QN2", "b.qn2"}));
    // The name is cut at the first dot: "shot.v2.qn2" gives "shot".
    logic->fileClicked("shot.v2.qn2");
    EXPECT_EQ(logic->name(), "shot");

    ui.clear();
    // An empty name, ".." and a path with a slash are each refused with a message.
    for (const char* bad : {"", "..", "a/b"}) {
        EXPECT_FALSE(logic->createDirectory(bad)) << bad;
    }
    EXPECT_EQ(ui.messages().size(), 3u);
    EXPECT_EQ(ui.messages()[0], "Error: Directory not created.");
    // A folder that is made becomes the chosen one; a name climbing out with ".." is refused.
    ASSERT_TRUE(logic->createDirectory("NewDirectory"));
    EXPECT_EQ(logic->folder(), data.file("NewDirectory"));
    EXPECT_FALSE(logic->createDirectory("x/../../y"));

    // The start folder is saved, so a new logic loads it. Once the folder is removed, loading
    // falls back to UserFolders::dataFolder().
    logic->setStartDirectory();
    RetrieveLogic again(control, env);
    again.load();
    EXPECT_EQ(again.folder(), data.file("NewDirectory"));
    fs::remove(data.file("NewDirectory"));
    again.load();
    EXPECT_EQ(again.folder(), UserFolders::dataFolder()) << "a start folder that is gone";
}

TEST_F(RetrieveLogicTest, EnterInAnEmptyNameBoxAndTheUnitLabel) {
    logic->nameEdited("");
    ui.clear();
    logic->nameEnterPressed();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, "Empty file name");
    EXPECT_EQ(ui.shown()[0].text, "File name must have more than one character.");
    EXPECT_EQ(logic->unitLabel(), "ohms/m");
    logic->setMetres(false);
    EXPECT_EQ(logic->unitLabel(), "ohms/ft");
}

TEST_F(RetrieveLogicTest, ASecondRetrieveDuringAStoreIsRefused) {
    fillIn();
    int inner = 0;
    // The hook runs inside StoreTestToFile. The nested retrieve is refused, so the store runs once
    // and the reminder pause counts 1.
    control.duringStore = [&] {
        ++inner;
        EXPECT_TRUE(logic->storing());
        EXPECT_FALSE(logic->retrieveEnabled());
        logic->retrieveData(); // e.g. a click while window events run
    };
    ui.answerYes();
    logic->retrieveData();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(pauses, 1);
}

} // namespace
