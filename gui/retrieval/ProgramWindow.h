#pragma once

#include "core/retrieval/ProgramLogic.h"
#include "core/retrieval/ProgramView.h"
#include "core/retrieval/RecorderControl.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class UsbControlInterface;

// The programming window "Program QN2": the USB control (ctlCurQN2Cable) from the plugin with
// its programming panel, and a test bench of file name, comment, unit resistance, "Test" and
// "download". Its rules are ProgramLogic's.
class ProgramWindow final : public QDialog, private ProgramView {
    Q_OBJECT
public:
    // Loads the control plugin; throws NumberedError when it cannot be loaded.
    explicit ProgramWindow(QWidget* parent = nullptr);
    ~ProgramWindow() override;

    // Shows the window (not modally) and the recorder's setup; throws when no recorder
    // answers.
    void setupForProgramQn2();

    ProgramLogic& logic() { return *logic_; }
    UsbControlInterface* control() const { return ctl_; }

signals:
    // The window was closed; the intro box is to be shown.
    void closedToIntro();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private slots:
    void controlEvent();

private:
    // ProgramView
    void stateChanged() override;
    void focusComment() override;
    void closeToIntro() override;

    UsbControlInterface* ctl_ = nullptr;
    std::unique_ptr<RecorderControl> control_;
    std::unique_ptr<ProgramLogic> logic_;
    bool updating_ = false;

    QLineEdit* txtFileName_;
    QPlainTextEdit* txtComment_;
    QLineEdit* txtUnitRes_;
    QRadioButton* radMetres_;
    QRadioButton* radFeet_;
    QLabel* lblMetresUsed_;
    QPushButton* cmdDownload_;
    QPushButton* cmdStart_;
};
