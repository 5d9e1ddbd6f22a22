// The retrieval and programming windows on the offscreen platform, hosting the control plugin
// over the simulated recorder, and the main window opening them.
#include "gui/mainwindow/IntroBox.h"
#include "gui/mainwindow/MainWindow.h"
#include "core/recorder/DeviceConnection.h"
#include "gui/usbcontrol/UsbControlInterface.h"
#include "gui/retrieval/ProgramWindow.h"
#include "gui/retrieval/RetrieveWindow.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/testdata/Qn2RecorderValues.h"

#include "tests/support/SimulatedRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A click on an option button's indicator (a stretched button takes no click at its middle).
void clickOption(QRadioButton* r) {
    ASSERT_NE(r, nullptr);
    // x = 8 lands on the indicator at the left edge, half way down the button.
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));
}

// Records a failure naming the missing child but still returns null, so callers follow with
// ASSERT_NE before using it.
template <typename T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// With $QN2_SCREENSHOT_DIR set, the window as drawn goes to a PNG file there, for a person to
// look at.
void saveShot(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("QN2_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // Pending layout and paint events are processed first, so the grabbed image shows the
        // current state.
        QApplication::processEvents();
        w->grab().save(QString::fromUtf8(dir) + '/' + name + ".png");
    }
}

// Answers every message box the control plugin shows (it has its own dialogs) with its
// default button, collecting the texts.
class PluginBoxes {
public:
    // Polls every 20 ms for an active modal QMessageBox. The timer keeps firing inside the box's
    // own event loop, so each box is recorded in order and accepted. Polling stops when the object
    // goes out of scope.
    PluginBoxes() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                box->accept();
            }
        });
        timer_.start(20);
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

class RetrievalWindows : public ::testing::Test {
protected:
    // HOME and the documents folder point into the temp folder. The environment hooks make the
    // reminder pause a no-op and report a fixed 5000 MB free, which the space label then shows.
    void SetUp() override {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", home.file("docs").c_str(), 1);
        fs::create_directories(home.file("docs"));
        env.reminderPause = [] {};
        env.freeMegabytes = [](const std::string&) { return 5000L; };
    }
    // Only the documents variable is unset; HOME keeps the temp path for the rest of the process.
    void TearDown() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }

    TempDir home;
    SimulatedRecorder recorder;
    ScriptedUserInteraction ui;
    RetrieveEnvironment env;
};

TEST_F(RetrievalWindows, RetrieveWindowCarriesItsControlsAndHostsTheControl) {
    RetrieveWindow w(nullptr, env);
    w.setUp();
    EXPECT_EQ(w.windowTitle(), "  Enter a New File Name");
    // Either form of modality is accepted.
    EXPECT_TRUE(w.isModal() || w.windowModality() == Qt::ApplicationModal);
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"cmdNewDirectory", "Create New Directory"},
                   {"cmdSetStartDir", "Set As Default Start Directory"},
                   {"cmdRetrieveData", "Retrieve &Data"},
                   {"cmdCancel", "&Cancel"},
                   {"cmdNewDirOK", "OK"},
                   {"cmdCancelNewDir", "Cancel"}};
    for (const auto& b : buttons) {
        auto* button = child<QPushButton>(&w, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_FALSE(button->accessibleName().isEmpty());
    }
    for (const char* name : {"drvList", "dirList", "filList", "txtNewName", "txtUnitRes",
                             "txtShowComment", "lblSpaceFree", "txtNewDirectory"}) {
        auto* c = child<QWidget>(&w, name);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->accessibleName().isEmpty()) << name;
    }
    EXPECT_EQ(child<QLabel>(&w, "lblCriteria")->text(), "&Name:");
    EXPECT_EQ(child<QRadioButton>(&w, "radMetres")->text(), "&m/s");
    EXPECT_EQ(child<QRadioButton>(&w, "radFeet")->text(), "&ft./sec.");
    auto* panel = child<QGroupBox>(&w, "framShowDL");
    EXPECT_EQ(panel->title(), "Downloading");
    EXPECT_FALSE(panel->isVisible());
    // The plugin's control widget is reparented into the "Downloading" panel, which stays hidden
    // until a download.
    EXPECT_EQ(w.control()->widget()->parentWidget(), panel);
    EXPECT_EQ(child<QPlainTextEdit>(&w, "txtShowComment")->toPlainText().toStdString(),
              "Data retrieved from QuenloII at " + w.logic().timeDate());
    // The free-space label is filled after the window is up, so the check waits 50 ms first.
    QTest::qWait(50); // the free-space line once the window is up
    EXPECT_EQ(child<QLabel>(&w, "lblSpaceFree")->text(), "5000 MB free");
    saveShot(&w, "frmQN2Retrieve");
    child<QGroupBox>(&w, "framShowDL")->show();
    // After the panel is shown, the window grows to its size hint so the second shot includes the
    // panel.
    w.resize(w.width(), w.sizeHint().height());
    saveShot(&w, "frmQN2Retrieve_downloading");
}

TEST_F(RetrievalWindows, NameAndUnitBoxesFilterTypedAndPastedText) {
    RetrieveWindow w(nullptr, env);
    w.setUp();
    auto* name = child<QLineEdit>(&w, "txtNewName");
    auto* unitRes = child<QLineEdit>(&w, "txtUnitRes");
    auto* retrieve = child<QPushButton>(&w, "cmdRetrieveData");
    name->clear();
    // The hyphen and the space are dropped without any message, leaving "abcd".
    QTest::keyClicks(name, "ab-c d");
    EXPECT_EQ(name->text(), "abcd");
    EXPECT_TRUE(ui.messages().empty()) << "typed keys are refused silently";
    EXPECT_TRUE(retrieve->isEnabled());

    name->clear();
    // Telling the logic the name is empty disables Retrieve Data, matching the cleared box.
    w.logic().nameEdited("");
    EXPECT_FALSE(retrieve->isEnabled());
    QApplication::clipboard()->setText("../my shot");
    name->setFocus();
    // Pasted text is filtered too: "../my shot" loses its dots, slash and space. Unlike typed
    // keys, pasting shows one explanatory message.
    QTest::keySequence(name, QKeySequence::Paste);
    EXPECT_EQ(name->text(), "myshot");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"A file name holds only the letters A-Z "
                                                      "and a-z, digits and \"_\"."});

    // The unit box drops the letter and keeps digits and the comma.
    QTest::keyClicks(unitRes, "1x2,5");
    EXPECT_EQ(unitRes->text(), "12,5");
    // Choosing feet switches the resistance unit label to ohms/ft and turns the logic's metres
    // flag off.
    clickOption(child<QRadioButton>(&w, "radFeet"));
    EXPECT_EQ(child<QLabel>(&w, "lblMetresUsed")->text(), "ohms/ft");
    EXPECT_FALSE(w.logic().metres());
}

TEST_F(RetrievalWindows, RetrieveDataStoresTheTestAndReturnsToTheIntroBox) {
    RetrieveWindow w(nullptr, env);
    // The target folder is set before setUp, so the stored set goes to the recorder's data folder.
    w.logic().setFolder(recorder.dataFolder());
    w.setUp();
    QSignalSpy closed(&w, &RetrieveWindow::closedToIntro);
    QSignalSpy stored(&w, &RetrieveWindow::storedSet);
    auto* name = child<QLineEdit>(&w, "txtNewName");
    name->clear();
    QTest::keyClicks(name, "widget1");
    QTest::keyClicks(child<QLineEdit>(&w, "txtUnitRes"), "10");
    ui.answerYes(); // the reminder
    // The click runs the whole download before returning: the message, the storedSet signal with
    // the set path, and the return to the intro box all happen within it.
    QTest::mouseClick(child<QPushButton>(&w, "cmdRetrieveData"), Qt::LeftButton);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Test fully downloaded"});
    ASSERT_EQ(stored.count(), 1);
    const std::string set = recorder.dataFolder() + "/widget1.qn2";
    EXPECT_EQ(stored.at(0).at(0).toString().toStdString(), set);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(storedValue(set, "settings", "Errors"), "F");
    // The raw file is 2 × 1048576 = 2097152 bytes.
    EXPECT_EQ(fs::file_size(recorder.dataFolder() + "/widget1.raw"), 2u * 1048576u);
    EXPECT_FALSE(child<QGroupBox>(&w, "framShowDL")->isVisible());
}

TEST_F(RetrievalWindows, ProgramWindowStoresTheSetupThatTheNextTestHas) {
    // Created first, so its timer is already running when the plugin's own message boxes appear.
    PluginBoxes boxes;
    ProgramWindow p;
    QSignalSpy closed(&p, &ProgramWindow::closedToIntro);
    EXPECT_EQ(p.windowTitle(), "Program QN2");
    // The control has a txtFileName of its own: the bench's are in their frame.
    QWidget* bench = child<QGroupBox>(&p, "framTestBench");
    ASSERT_NE(bench, nullptr);
    for (const char* n : {"txtFileName", "txtComment", "txtUnitRes", "cmdDownload", "cmdStart"}) {
        auto* c = child<QWidget>(bench, n);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->accessibleName().isEmpty()) << n;
    }
    EXPECT_EQ(child<QPlainTextEdit>(&p, "txtComment")->toPlainText(), "comment");
    // With the recorder present, preparing for programming throws nothing and shows the
    // programming panel.
    ASSERT_NO_THROW(p.setupForProgramQn2());
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(child<QWidget>(&p, "framProgram")->isVisible());

    // Start fills the test listing, which holds a "VS0=" entry.
    QTest::mouseClick(child<QPushButton>(&p, "cmdStart"), Qt::LeftButton);
    EXPECT_NE(child<QPlainTextEdit>(&p, "txtTest")->toPlainText().indexOf("VS0="), -1);
    saveShot(&p, "frmQN2Program");

    clickOption(child<QRadioButton>(&p, "radSpeed500k"));
    clickOption(child<QRadioButton>(&p, "radPreTrig050"));
    // Storing the settings raises the plugin's own confirmation box, which PluginBoxes accepts,
    // and then closes the window back to the intro box.
    QTest::mouseClick(child<QPushButton>(&p, "cmdStoreSettings"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Settings stored to QuenloII."});
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(p.isVisible());

    // A retrieval after programming stores the chosen setup: 500 kHz as 500000 Hz, and the 50 %
    // option as the points given by preTriggerPtsFor(50).
    RetrieveWindow w(nullptr, env);
    w.logic().setFolder(recorder.dataFolder());
    w.setUp();
    w.logic().nameEdited("after");
    w.logic().unitResEdited("10");
    ui.answerYes();
    w.logic().retrieveData();
    const std::string set = recorder.dataFolder() + "/after.qn2";
    EXPECT_EQ(storedValue(set, "settings", "SampleSpeedInHz"), "500000");
    EXPECT_EQ(storedValue(set, "settings", "PreTriggerPts"),
              std::to_string(Qn2RecorderValues::preTriggerPtsFor(50)));
}

TEST_F(RetrievalWindows, ProgramWindowBenchDownloadsAndClosesToTheIntroBox) {
    ProgramWindow p;
    QSignalSpy closed(&p, &ProgramWindow::closedToIntro);
    p.setupForProgramQn2();
    QWidget* bench = child<QGroupBox>(&p, "framTestBench");
    ASSERT_NE(bench, nullptr);
    auto* file = child<QLineEdit>(bench, "txtFileName");
    file->clear();
    // The bench file box takes a full path without an extension; ".qn2" is added to it for the
    // stored set.
    QTest::keyClicks(file, QString::fromStdString(recorder.dataFolder() + "/bench"));
    auto* comment = child<QPlainTextEdit>(bench, "txtComment");
    // The two-line comment is stored on one line, with "[nl]" in place of the newline.
    comment->setPlainText("line 1\nline 2");
    QTest::keyClicks(child<QLineEdit>(bench, "txtUnitRes"), "12");
    QTest::mouseClick(child<QPushButton>(&p, "cmdDownload"), Qt::LeftButton);
    const std::string set = recorder.dataFolder() + "/bench.qn2";
    EXPECT_EQ(storedValue(set, "Channel1", "Date Downloaded"), "Date");
    EXPECT_EQ(storedValue(set, "settings", "FileComment"), "line 1[nl]line 2");
    EXPECT_EQ(storedValue(set, "settings", "Errors"), "F");
    // Closing the window directly also emits closedToIntro.
    p.close();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(RetrievalWindows, MainWindowOpensBothAndReportsAMissingRecorder) {
    MainWindow main;
    main.show();
    // Opening retrieval hides the intro box, and Cancel brings it back.
    main.setupForRetrieval();
    auto* w = main.findChild<RetrieveWindow*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(main.introBox()->isVisible());
    QTest::mouseClick(child<QPushButton>(w, "cmdCancel"), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(main.introBox()->isVisible());

    ::setenv("QUENLO2_SIMULATOR", "none", 1);
    // The device connection is closed so the next attempt looks for the recorder again under the
    // "none" setting.
    DeviceConnection::close();
    ui.clear();
    main.unloadIntroBox();
    // A missing recorder gives exactly one error message. The program window is unloaded again and
    // the intro box returns.
    main.programQuenloII();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Error - could not find QuenloII."});
    EXPECT_EQ(main.findChild<ProgramWindow*>(), nullptr) << "unloaded";
    EXPECT_TRUE(main.introBox()->isVisible());
    for (const std::string& m : ui.messages()) {
        EXPECT_EQ(m.find("not available"), std::string::npos);
    }
}

} // namespace
