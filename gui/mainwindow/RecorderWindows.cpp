/*
 * Creates the retrieval and programming dialogs under the main window the first time each is asked
 * for, and reuses them afterwards. Each dialog's close-to-intro signal runs showIntroBox, and the
 * retrieval window's stored-set signal runs testStored. Once created, the chosen dialog is set up.
 */
#include "gui/mainwindow/RecorderWindows.h"

#include "gui/retrieval/ProgramWindow.h"
#include "gui/retrieval/RetrieveWindow.h"

#include <QObject>

RecorderWindows::RecorderWindows(QWidget* mainWindow, std::function<void()> showIntroBox,
                                 std::function<void(const std::string&)> testStored)
    : mainWindow_(mainWindow), showIntroBox_(std::move(showIntroBox)),
      testStored_(std::move(testStored)) {}

// The windows are children of the main window, which deletes them.
RecorderWindows::~RecorderWindows() = default;

void RecorderWindows::setupForRetrieval() {
    // Only the first call creates the window and connects it, so repeated setups never stack
    // duplicate connections.
    if (retrieve_ == nullptr) {
        retrieve_ = new RetrieveWindow(mainWindow_);
        // The window is also the connection's context object, so the lambda is disconnected when
        // the window is destroyed.
        QObject::connect(retrieve_, &RetrieveWindow::closedToIntro, retrieve_,
                         [this] { showIntroBox_(); });
        // The set file arrives as a QString and is converted before it reaches testStored.
        QObject::connect(retrieve_, &RetrieveWindow::storedSet, retrieve_,
                         [this](const QString& set) { testStored_(set.toStdString()); });
    }
    retrieve_->setUp();
}

void RecorderWindows::setupForProgramQn2() {
    if (program_ == nullptr) {
        program_ = new ProgramWindow(mainWindow_);
        QObject::connect(program_, &ProgramWindow::closedToIntro, program_,
                         [this] { showIntroBox_(); });
    }
    program_->setupForProgramQn2();
}

// Clearing the pointer lets the next setupForProgramQn2 build a fresh window with its own
// connection. Deleting a null pointer does nothing, so a second unload is harmless.
void RecorderWindows::unloadProgramWindow() {
    delete program_;
    program_ = nullptr;
}
