#pragma once

#include "core/retrieval/RecorderControl.h"
#include "core/retrieval/RetrieveLogic.h"
#include "core/retrieval/RetrieveView.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QFileSystemModel;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class UsbControlInterface;

// The retrieval window "  Enter a New File Name": drive, folder and file lists, the name and
// unit-resistance boxes with their key filters, the comment, the new-directory panel, and the
// "Downloading" panel holding the USB control (ctlCurQN2Cable) from the plugin. Its rules are
// RetrieveLogic's.
class RetrieveWindow final : public QDialog, private RetrieveView {
    Q_OBJECT
public:
    // Loads the control plugin; throws NumberedError when it cannot be loaded.
    explicit RetrieveWindow(QWidget* parent = nullptr, RetrieveEnvironment environment = {});
    ~RetrieveWindow() override;

    // A fresh name and time, then the window is shown (application-modal, not blocking).
    void setUp();

    RetrieveLogic& logic() { return *logic_; }
    UsbControlInterface* control() const { return ctl_; }

signals:
    // The window was hidden; the intro box is to be shown.
    void closedToIntro();
    // A test was stored whole.
    void storedSet(const QString& setFile);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // RetrieveView
    void stateChanged() override;
    void showDownloading(bool shown) override;
    void setBusy(bool busy) override;
    void focusName() override;
    void focusComment() override;
    void closeToIntro() override;
    void testStored(const std::string& setFile) override;

    void buildDriveList();
    void showFolderInTree();

    UsbControlInterface* ctl_ = nullptr;
    std::unique_ptr<RecorderControl> control_;
    std::unique_ptr<RetrieveLogic> logic_;
    bool updating_ = false;
    bool shownOnce_ = false;

    QComboBox* drvList_;
    QLabel* lblSpaceFree_;
    QFileSystemModel* folders_;
    QTreeView* dirList_;
    QLabel* lblFolder_;
    QListWidget* filList_;
    QLineEdit* txtNewName_;
    QPushButton* cmdNewDirectory_;
    QFrame* picNewDirectory_;
    QLineEdit* txtNewDirectory_;
    QPushButton* cmdSetStartDir_;
    QLineEdit* txtUnitRes_;
    QRadioButton* radMetres_;
    QRadioButton* radFeet_;
    QLabel* lblMetresUsed_;
    QPlainTextEdit* txtShowComment_;
    QGroupBox* framShowDL_;
    QPushButton* cmdRetrieveData_;
    QPushButton* cmdCancel_;
};
