/*
 * Declares the USB control widget. It builds the programming panel and the download area, serves
 * the host interface by forwarding to an embedded UsbControlLogic, and serves the view interface
 * the logic uses to update those widgets. The logic's events leave through the two signals, and
 * updating_ keeps setup refreshes from being sent back to the logic.
 */
#pragma once

#include "core/recorder/UsbControlLogic.h"
#include "core/recorder/UsbControlView.h"
#include "gui/usbcontrol/UsbControlInterface.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The USB control's surface: the programming panel, the download area and the progress bar,
// over UsbControlLogic. Child widgets carry the control names (framProgram, radSpeed250k,
// pbarDownloadPctDone ...) as object names.
class UsbControl final : public QWidget, public UsbControlInterface, private UsbControlView {
    Q_OBJECT

public:
    explicit UsbControl(QWidget* parent = nullptr);
    ~UsbControl() override;

    // The widget is the control object itself, so deleting it, or its parent, deletes the whole
    // control.
    QWidget* widget() override { return this; }
    void initCable() override;
    void setFileNameRoot(const std::string& fileNameRootWithPath) override;
    void setForProgram() override;
    void getNthValue(long n, long& value, std::string& ident) override;
    void storeTestToFile(long& errorCode) override;
    std::string storeFailureCause() const override { return logic_.storeFailureCause(); }
    void setUserValues(bool metres, const std::string& comment, const std::string& unitRes,
                       const std::string& timeDate) override;
    void checkForSettings() override;
    void closeCable() override;
    bool cableOpen() const override;

    // Exposes the embedded logic itself, beyond what the interface offers.
    UsbControlLogic& logic() { return logic_; }

signals:
    void programExit();
    void programStoreSettings();

private:
    // UsbControlView
    void showCableState(const std::string& caption) override;
    void showFileName(const std::string& text) override;
    void showSerialNr(const std::string& text) override;
    void showTestNr(const std::string& text) override;
    void showProgress(long value, const std::string& caption) override;
    void appendListing(const std::string& text) override;
    void showProgramPanel(bool visible) override;
    void showSetup(const RecorderSetup& setup) override;
    void showTimes(const std::string& total, const std::string& preTrigger) override;
    void raiseProgramExit() override;
    void raiseProgramStoreSettings() override;

    QRadioButton* addOption(QButtonGroup* group, QGroupBox* box, const char* name,
                            const char* caption, int id);
    // Static because it needs nothing but the group it rechecks.
    static void checkInGroup(QButtonGroup* group, int id);

    // Held by value and constructed before the constructor body runs; that body then attaches this
    // object as the logic's view.
    UsbControlLogic logic_;
    // Hidden until the logic asks for the programming panel.
    QWidget* framProgram_ = nullptr;
    QButtonGroup* preTrig_ = nullptr;
    QButtonGroup* speed_ = nullptr;
    QButtonGroup* edge_ = nullptr;
    QLabel* lblTotalTime_ = nullptr;
    QLabel* lblPreTrigTime_ = nullptr;
    QLineEdit* txtFileName_ = nullptr;
    QProgressBar* pbarDownloadPctDone_ = nullptr;
    QLabel* lblPctDone_ = nullptr;
    QLabel* lblSerialNr_ = nullptr;
    QLabel* lblTestNr_ = nullptr;
    QLabel* lblCableOpen_ = nullptr;
    QPlainTextEdit* txtTest_ = nullptr;
    // True only inside showSetup; the radio-group click handlers ignore clicks while it is set.
    bool updating_ = false;
};
