// The copy-set dialog on the offscreen platform, and the whole way through the program: a
// model test saved from its graph window as a compressed copy, then opened through the
// open-set dialog, gives the same VOD and the same raw data file.
#include "core/analysis/TwoPointCalc.h"
#include "gui/mainwindow/QtGraphShell.h"
#include "gui/mainwindow/CopySetDialog.h"
#include "gui/mainwindow/IntroBox.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/OpenSetDialog.h"
#include "core/compression/CompressionProgram.h"
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "gui/graphwindow/GraphWindow.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"
#include "tests/support/TempDir.h"
#include "core/testdata/Qn2TestData.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The text of the message that reports a finished copy. It is the caption padded with 32 spaces
// before and 34 after, and it is compared whole against the last message shown.
const std::string Finished = std::string(32, ' ') + "Copying Finished" + std::string(34, ' ');

// Each test gets a temp folder whose "docs" entry is the documents location, services whose
// compression program is the expand program, and a shown main window whose graph shell the
// registry uses. TearDown takes these down again.
class CopySetProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
        // The current services are copied, and only the compression program is replaced. The
        // optional holds the scoped override until TearDown resets it, which happens after the
        // windows that could use it are gone.
        Services real = services();
        real.compressionProgram = QN2_EXPANDV;
        expandv.emplace(real);
        ::setenv("QN2_EXPAND_LIBRARY", QN2_EXPAND_LIBRARY, 1);
        // The shell wraps the main window and is handed to the registry. Data sets opened from
        // then on put their graph windows in this window's MDI area, which is where channelWindow
        // looks.
        main = std::make_unique<MainWindow>();
        shell = std::make_unique<QtGraphShell>(*main);
        DataSetRegistry::setGraphShell(shell.get());
        main->resize(1200, 800);
        main->show();
        // The "archive" subfolder is the target folder for copies and for the refused-name case.
        fs::create_directory(dir.file("archive"));
    }
    // The order matters. Data sets close while the shell is still registered, the registry drops
    // its pointer before the shell is destroyed, the shell goes before the window it wraps, and
    // the service override goes last.
    void TearDown() override {
        DataSetRegistry::closeAllDataSets();
        DataSetRegistry::setGraphShell(nullptr);
        shell.reset();
        main.reset();
        expandv.reset();
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
    // Regression VOD of the channel graph over the model's second column segment.
    static double vod(const std::string& set) {
        EXPECT_TRUE(DataSetRegistry::openDataSet(set, true));
        // The data set at index dataSetCount() is taken as the one just opened.
        DataSet* ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
        bool ok = false;
        double average = 0, slope = 0, intercept = 0;
        // The fit runs over the range 1.2 to 1.9 with argument 1. Only the slope is returned; the
        // average and intercept are discarded.
        TwoPointCalc::getSlopeInterceptAverage(*ds, ok, 1.2, 1.9, 1, average, slope, intercept);
        // Everything is closed before returning, so the next open again lands at index
        // dataSetCount().
        DataSetRegistry::closeAllDataSets();
        EXPECT_TRUE(ok);
        return slope;
    }
    // Returns the first GraphWindow in creation order, or null when no data set window is open.
    GraphWindow* channelWindow() const {
        for (QMdiSubWindow* w : main->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (auto* g = qobject_cast<GraphWindow*>(w)) {
                return g;
            }
        }
        return nullptr;
    }

    TempDir dir;
    ScriptedUserInteraction ui;
    std::optional<ScopedServices> expandv;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<QtGraphShell> shell;
};

// Checks the dialog's captions and its filtering of the name box without a main window: the parent
// is null and the other two arguments are empty.
TEST_F(CopySetProgram, ControlsCaptionsAndNameBox) {
    Qn2TestData::writeDataSet(Qn2ModelParams{}, dir.path(), "2010Mar001");
    CopySetDialog d(nullptr, {}, {});
    // Preparing from a set file fills the name box with its base name plus "_copy".
    d.prepare(dir.file("2010Mar001.qn2"));
    EXPECT_EQ(d.windowTitle(), " Save Data Set As ...");
    EXPECT_EQ(d.txtNewName()->text(), "2010Mar001_copy");
    EXPECT_EQ(d.lblSetName()->text(), "2010Mar001.*  ");
    EXPECT_EQ(d.lblCompressed()->text(), "Uncompressed");
    EXPECT_EQ(d.chkCompress()->text(), "   Compress File");
    EXPECT_EQ(d.cmdSave()->text(), "&Save Data");
    EXPECT_EQ(d.cmdCancel()->text(), "&Cancel");
    EXPECT_NE(d.lblSpaceFree()->text().toStdString().find(" MB free"), std::string::npos);
    const auto* note = d.findChild<QLabel*>("lblCopyMsg");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(
        note->text(),
        "      This copies the .plr file, the data file, and all the associated graph files.");
    EXPECT_EQ(d.findChild<QLabel*>("lblFileName")->text(), "Name");
    // Every control can be found by its caption or label.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        // Children with no object name, and Qt's own "qt_" internals, are left out of the
        // accessibility check.
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }

    d.setFolder(dir.path());
    ASSERT_EQ(d.filList()->count(), 1);
    // The screenshot is taken only when the environment variable is set, so normal runs skip the
    // show and the wait.
    if (const char* shots = std::getenv("QN2_SCREENSHOT_DIR")) {
        d.show();
        QTest::qWait(300);
        d.grab().save(QString(shots) + "/frmCopySet.png");
    }
    d.filList()->setCurrentRow(0);
    // A click on a listed set copies its base name, without the extension, into the name box.
    emit d.filList()->itemClicked(d.filList()->item(0));
    EXPECT_EQ(d.txtNewName()->text(), "2010Mar001");
    d.txtNewName()->clear();
    EXPECT_FALSE(d.cmdSave()->isEnabled());
    // Typed keys are filtered: the space and the dot are dropped while "+" and "&" are kept, so "a
    // b+c&d.e" becomes "ab+c&de".
    QTest::keyClicks(d.txtNewName(), "a b+c&d.e");
    EXPECT_EQ(d.txtNewName()->text(), "ab+c&de");
    EXPECT_TRUE(d.cmdSave()->isEnabled());
    d.txtNewName()->clear();
    // Return in an empty box still reaches the save path, even with the button disabled, and
    // reports through the scripted interaction.
    QTest::keyClick(d.txtNewName(), Qt::Key_Return);
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown().back().title, "Empty file name");

    // A target whose raw data file exists is refused.
    fs::copy_file(dir.file("2010Mar001.raw"), dir.file("archive/taken.raw"));
    d.setFolder(dir.file("archive"));
    d.txtNewName()->setText("taken");
    // The name "taken" is refused because "taken.raw" already exists in the target folder, even
    // with no set file of that name.
    EXPECT_EQ(d.clickSave(), CopySetLogic::SaveResult::Refused);
    EXPECT_EQ(ui.messages().back(), "Please choose another file");
}

TEST_F(CopySetProgram, CompressedCopyFromTheGraphWindowOpensWithTheSameVod) {
    const auto paths =
        Qn2TestData::writeDataSet(Qn2ModelParams{}, dir.path(), "Demo_Emulsion_6100");
    // The raw bytes and the VOD are taken before any copy, as the reference for the reopened copy.
    const std::string original = readBytes(paths.rawFile);
    const double originalVod = vod(paths.setFile);
    // The set is opened again so that its graph window exists to trigger Save As from.
    ASSERT_TRUE(DataSetRegistry::openDataSet(paths.setFile, true));
    GraphWindow* channel = channelWindow();
    ASSERT_NE(channel, nullptr);

    // The dialog is modal: drive it from inside its own event loop.
    bool driven = false;
    // Save As shows the dialog modally and blocks. This timer fires inside that nested loop, fills
    // the dialog and saves, which ends the loop.
    QTimer::singleShot(200, [&] {
        auto* d = main->findChild<CopySetDialog*>();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->txtNewName()->text(), "Demo_Emulsion_6100_copy");
        d->setFolder(dir.file("archive"));
        d->txtNewName()->setText("packed");
        d->chkCompress()->setChecked(true);
        d->clickSave();
        driven = true;
    });
    // The answer is queued before the trigger because the close-files question comes before the
    // dialog opens.
    ui.answerYes(); // "Files must be closed before being copied. Continue?"
    channel->menuAction("MenuSaveAs")->trigger();
    // Polls for at most 200 × 50 ms = 10 s in case the dialog never ran.
    for (int i = 0; i < 200 && !driven; ++i) {
        QTest::qWait(50);
    }
    ASSERT_TRUE(driven);
    EXPECT_EQ(ui.texts(ScriptedUserInteraction::Kind::OkCancel),
              std::vector<std::string>{"Files must be closed before being copied. Continue?"});
    EXPECT_FALSE(DataSetRegistry::dataSetsOpen());
    EXPECT_EQ(ui.messages().back(), Finished);
    EXPECT_TRUE(main->introBox()->isVisible());
    EXPECT_FALSE(main->bottomMessageShown());
    const std::string copy = dir.file("archive/packed.qn2");
    // A compressed copy leaves no raw file in the target; only the set file carries the
    // RawFileCompressed flag.
    EXPECT_FALSE(fs::exists(dir.file("archive/packed.raw")));
    EXPECT_EQ(SettingsValues::getIniStr(copy, "settings", "RawFileCompressed", ""), "T");

    // Opened through the open-set dialog: expanded, flagged, byte for byte, same VOD.
    OpenSetDialog* open = main->openSetDialog();
    open->setFolder(dir.file("archive"));
    open->txtNewName()->setText("packed.qn2");
    // Opening the compressed set expands its raw file beside it and records CmpToRawDone in the
    // set file.
    open->clickOpen();
    EXPECT_EQ(open->chosenSetFile(), copy);
    EXPECT_EQ(readBytes(dir.file("archive/packed.raw")), original);
    EXPECT_EQ(SettingsValues::getIniStr(copy, "settings", "CmpToRawDone", ""), "T");
    // The set is closed first, because vod opens the copy itself and closes all sets.
    DataSetRegistry::closeAllDataSets();
    EXPECT_DOUBLE_EQ(vod(copy), originalVod);
}

} // namespace
