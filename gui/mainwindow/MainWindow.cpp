/*
 * Builds the MDI main window with its menus and bottom message line, and routes the main menu's
 * commands to analysis, retrieval, programming and exit. The tool palette, axis dialog, points box
 * and annotation dialog are made with the window; the intro box, open-set dialog, copy-set dialog
 * and retrieval windows are made on first use and kept. startup records the install folder, opens
 * a set named on the command line at most once and otherwise shows the intro box. Failures in
 * retrieval or programming show a message and return to the intro box, and closing hides the
 * helper windows and quits unless MainWindowRules refuses.
 */
#include "gui/mainwindow/MainWindow.h"
#include "core/base/Paths.h"

#include "core/appflow/MainWindowRules.h"
#include "core/appflow/RetrievalWindows.h"
#include "core/appflow/StartupSteps.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/registry/DataSetRegistry.h"
#include "gui/graphwindow/AnnotationEditDialog.h"
#include "gui/graphwindow/AxisLimitsDialog.h"
#include "gui/graphwindow/CopySetRequest.h"
#include "gui/graphwindow/MdiArrange.h"
#include "gui/graphwindow/PointsBox.h"
#include "gui/graphwindow/ToolPaletteWindow.h"
#include "gui/mainwindow/CopySetDialog.h"
#include "gui/mainwindow/IntroBox.h"
#include "gui/mainwindow/OpenSetDialog.h"
#include "gui/mainwindow/RecorderWindows.h"
#include "gui/report/TestReportActions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

MainWindow::MainWindow()
    : mdiArea_(new QMdiArea), picMessage_(new QFrame), lblMessage_(new QLabel),
      toolbar_(new ToolPaletteWindow(this)), axisDialog_(new AxisLimitsDialog(this)),
      pointsBox_(new PointsBox(this)), graphDialog_(new AnnotationEditDialog(this)) {
    setObjectName("frmMDImain");
    setWindowTitle("QuenloII");
    // A graph window's "save as": the copy-set dialog, made on first use.
    CopySetRequest::setHandler([this](const std::string& setFile) {
        // The dialog is found again as a child rather than kept in a member, so it is made once
        // with this window as parent and then reused. Its first callback closes all data sets and
        // its second shows the intro box.
        auto* dialog = findChild<CopySetDialog*>();
        if (!dialog) {
            dialog = new CopySetDialog(
                this, [] { DataSetRegistry::closeAllDataSets(); }, [this] { showIntroBox(); });
        }
        dialog->setFileBoxForCopy(setFile);
    });
    // Clears the handler when the window is destroyed, so that a later save-as request cannot
    // reach a window that is gone.
    connect(this, &QObject::destroyed, [] { CopySetRequest::setHandler({}); });
    mdiArea_->setObjectName("mdiArea");
    mdiArea_->setBackground(QColor(128, 128, 128));
    picMessage_->setObjectName("picMessage");
    picMessage_->setFrameShape(QFrame::StyledPanel);
    lblMessage_->setObjectName("lblMessage");
    auto* messageLayout = new QHBoxLayout(picMessage_);
    messageLayout->setContentsMargins(6, 2, 6, 2);
    messageLayout->addWidget(lblMessage_);
    // The bottom message line stays hidden until showBottomMsg or showMovedPtsStopButton shows it.
    picMessage_->hide();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mdiArea_, 1);
    layout->addWidget(picMessage_);
    setCentralWidget(central);
    buildMenus();
    TestReportActions::install();

    // Without a primary screen a 1280 by 800 area is assumed. The window is at most 1280 by 860
    // and leaves 20 pixels of width and 40 of height free: a 1366 by 728 area gives 1280 by 688.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1280, 800);
    resize(std::min(1280, screen.width() - 20), std::min(860, screen.height() - 40));
}

MainWindow::~MainWindow() {
    // Graph windows belong to their graph objects; they go before the MDI area does.
    DataSetRegistry::closeAllDataSets();
}

void MainWindow::buildMenus() {
    // setNativeMenuBar(false) keeps the menu bar drawn inside the window, even on platforms with a
    // global menu bar.
    menuBar()->setNativeMenuBar(false);
    QMenu* file = menuBar()->addMenu("&File");
    file->menuAction()->setObjectName("MenuFile");
    QAction* exitItem = file->addAction("E&xit");
    exitItem->setObjectName("MenuExit");
    connect(exitItem, &QAction::triggered, this, &MainWindow::processMdiMainExit);

    QAction* analyze = menuBar()->addAction("&Analyze");
    analyze->setObjectName("MenuAnalyze");
    connect(analyze, &QAction::triggered, this, &MainWindow::setupForAnalysis);
    QAction* retrieve = menuBar()->addAction("&Retrieve");
    retrieve->setObjectName("MenuRetrieve");
    connect(retrieve, &QAction::triggered, this, &MainWindow::setupForRetrieval);

    QMenu* help = menuBar()->addMenu("&Help");
    help->menuAction()->setObjectName("MenuHelp");
    struct Manual {
        const char* caption;
        const char* name;
        const char* document;
    };
    // Each entry pairs a menu caption with the action's object name and the file opened from the
    // program folder.
    const Manual manuals[] = {
        {"Grando Operations Manual.pdf ", "MenuGrandoManual",
         "Grando_Operations_Manual_Edition_March_2000.pdf"},
        {"Tovin Operations Manual.pdf", "MenuTovinManual", "Tovin Operations Manual Edition 1.pdf"},
        {"VOD Operations Manual.pdf ", "MenuVodManual",
         "Pellam_VOD_Operations_Manual_Edition_4.pdf"},
        {"Scope Operations Manual.pdf", "MenuScopeManual",
         "Pellam_SCOPE_Operations_Manual_Edition_4.pdf"},
        {"Field Operations Guide for Vibration Equipment.pdf", "MenuVibrationManual",
         "Field_Operations_Guide_for_Vibration_Equipment_Edition_1.pdf"},
    };
    for (const Manual& m : manuals) {
        QAction* a = help->addAction(m.caption);
        a->setObjectName(m.name);
        const std::string document = m.document;
        // The file name is copied into the lambda because the array is local to this method and
        // gone when the item is clicked.
        connect(a, &QAction::triggered, this, [this, document] { openManual(document); });
    }
    QMenu* drivers = help->addMenu("Driver Files Location");
    drivers->menuAction()->setObjectName("MenuDriverFiles");
    // The location item keeps the text "not found"; only the copy item acts, putting the drivers
    // folder of the install folder on the clipboard.
    drivers->addAction("not found")->setObjectName("MenuDriverFilesLoc");
    QAction* copyDrivers = drivers->addAction("Copy Driver Location to Clipboard");
    copyDrivers->setObjectName("MenuCopyDriverDir");
    connect(copyDrivers, &QAction::triggered, this, [this] {
        userInteraction().setClipboardText(StartupSteps::driversFolder(installFolder()));
    });
    QAction* about = help->addAction("About");
    about->setObjectName("MenuHelpAbout");
    connect(about, &QAction::triggered, this, [this] { MdiArrange::showAboutBox(this); });
}

std::string MainWindow::installFolder() const {
    return Paths::noTrailingBackslash(QCoreApplication::applicationDirPath().toStdString());
}

// The file name is appended directly to programFolder(), so that folder must end with a separator.
void MainWindow::openManual(const std::string& document) {
    Messages::openDocument(Paths::programFolder() + document);
}

void MainWindow::recordInstallation(const std::string& install) {
    // At the top level: a group named "General" would be written as "[%General]".
    QSettings settings("QuenloII", "QuenloII");
    // Both values are written on every startup, so the stored folders follow the program's current
    // location.
    settings.setValue("Installed", QString::fromStdString(install));
    settings.setValue("Drivers", QString::fromStdString(StartupSteps::driversFolder(install)));
    settings.sync();
}

// The order matters: an arguments problem is shown first, then the installation is recorded and
// the period warning given, all before any set opens. commandLineOpened_ lets the command-line
// file be opened only once, even if startup runs again. When no file was given or it did not open,
// the intro box is shown.
void MainWindow::startup(const std::string& setFile, const std::string& argumentsProblem) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().topLeft());
    }
    if (!argumentsProblem.empty()) {
        Messages::showMessage(argumentsProblem);
    }
    const std::string& path = setFile;
    const bool openRequested = !path.empty() && StartupSteps::commandLineFileOpens(path);

    const std::string install = installFolder();
    recordInstallation(install);

    StartupSteps::warnAboutPeriod(install);

    bool opened = false;
    if (openRequested && !commandLineOpened_) {
        commandLineOpened_ = true;
        opened = StartupSteps::openCommandLineFile(path);
    }
    if (!opened) {
        showIntroBox();
    }
    setWindowTitle("QuenloII");
}

// The box is made and connected once, so each choice reaches introCommand a single time.
IntroBox* MainWindow::introBox() {
    if (!introBox_) {
        introBox_ = new IntroBox(this);
        connect(introBox_, &IntroBox::commandChosen, this, &MainWindow::introCommand);
    }
    return introBox_;
}

OpenSetDialog* MainWindow::openSetDialog() {
    if (!openSet_) {
        openSet_ = new OpenSetDialog(this);
        // The expander is set once, when the dialog is made.
        openSet_->setExpander(OpenSetSteps::libraryExpander());
    }
    return openSet_;
}

void MainWindow::showIntroBox() {
    introBox()->showCentred();
}

void MainWindow::unloadIntroBox() {
    if (introBox_) {
        introBox_->hide();
    }
}

// Only Program hides the intro box here; Analyze and Retrieve hide it in their own setup methods,
// and Exit closes the window.
void MainWindow::introCommand(IntroCommand command) {
    switch (command) {
    case IntroCommand::Analyze:
        setupForAnalysis();
        break;
    case IntroCommand::Retrieve:
        setupForRetrieval();
        break;
    case IntroCommand::Program:
        unloadIntroBox();
        programQuenloII();
        break;
    case IntroCommand::Exit:
        processMdiMainExit();
        break;
    case IntroCommand::None:
        break;
    }
}

void MainWindow::setupForAnalysis() {
    unloadIntroBox();
    openSetDialog()->setUp();
}

// When retrieval_ is set it is used. Otherwise the window's own RecorderWindows is made once, with
// callbacks that show the intro box and preselect a set file in the open-set dialog.
RetrievalWindows& MainWindow::retrievalWindows() {
    if (retrieval_ == nullptr) {
        if (!ownRetrieval_) {
            ownRetrieval_ = std::make_unique<RecorderWindows>(
                this, [this] { showIntroBox(); },
                [this](const std::string& setFile) { openSetDialog()->preselect(setFile); });
        }
        return *ownRetrieval_;
    }
    return *retrieval_;
}

void MainWindow::setupForRetrieval() {
    unloadIntroBox();
    // Only NumberedError is caught here: its description is shown and the menu comes back, while
    // other exceptions pass to the caller.
    try {
        retrievalWindows().setupForRetrieval();
    } catch (const NumberedError& e) {
        Messages::showMessage(e.description());
        showIntroBox();
    }
}

void MainWindow::programQuenloII() {
    // Any std::exception while setting up the program window unloads that window before the
    // message is shown, then the intro box returns.
    try {
        retrievalWindows().setupForProgramQn2();
    } catch (const std::exception&) {
        retrievalWindows().unloadProgramWindow();
        Messages::showMessage("Error - could not find QuenloII.");
        showIntroBox();
    }
}

// Data sets are closed first; close() then runs closeEvent.
void MainWindow::processMdiMainExit() {
    DataSetRegistry::closeAllDataSets();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // When MainWindowRules refuses, the close is ignored and every window stays as it was.
    if (!MainWindowRules::mayClose()) {
        event->ignore();
        return;
    }
    toolbar_->hide();
    axisDialog_->hide();
    // The points box's logic is told to allow the close before the box is closed.
    pointsBox_->logic().setAllowCloseShowPts(true);
    pointsBox_->close();
    if (introBox_) {
        introBox_->hide();
    }
    if (openSet_) {
        openSet_->hide();
    }
    event->accept();
    // quit ends the application's event loop even while other top-level windows remain.
    QApplication::quit();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // MdiArrange rearranges the MDI area's icons after every resize.
    MdiArrange::arrangeIcons(mdiArea_);
}

void MainWindow::showBottomMsg(const std::string& text) {
    lblMessage_->setText(QString::fromStdString(text));
    picMessage_->show();
    // repaint draws the text at once, so it shows even when the caller does not return to the
    // event loop for a while.
    lblMessage_->repaint();
}

void MainWindow::closeBottomMsg() {
    picMessage_->hide();
}

// isVisible is false while the main window itself is hidden, even after the line was shown.
bool MainWindow::bottomMessageShown() const {
    return picMessage_->isVisible();
}

QString MainWindow::bottomMessage() const {
    return lblMessage_->text();
}

// Only the label text changes, so the line must already have been shown by showMovedPtsStopButton;
// MainWindowRules builds the text from the count moved and nrPtsToMove_.
void MainWindow::setNrPtsMoved(long moved) {
    lblMessage_->setText(
        QString::fromStdString(MainWindowRules::movedPointsText(moved, nrPtsToMove_)));
}

// Opens the bottom line empty, for setNrPtsMoved to fill.
void MainWindow::showMovedPtsStopButton() {
    lblMessage_->clear();
    picMessage_->show();
}

void MainWindow::hideMovedPtsStopButton() {
    picMessage_->hide();
}
