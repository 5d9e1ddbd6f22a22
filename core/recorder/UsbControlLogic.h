#pragma once

#include "core/recorder/RecorderCable.h"
#include "core/recorder/RecorderSettingsPages.h"
#include "core/recorder/UsbControlView.h"

#include <cstdint>
#include <string>

// Everything the USB control UsbControl does, without a window: storing a test from the recorder
// as a data set, showing and storing the recording setup, listing the calibration figures,
// progress and connection state. The widget and the qn2 tool are thin shells over it.
// Messages go through userInteraction(); errors the host must see are thrown as NumberedError.
class UsbControlLogic {
public:
    // Results of storeTestToFile (0 = stored).
    enum StoreResult : long {
        Stored = 0,
        NoRecorder = 1,        // nothing written
        SettingsNotRead = 2,   // the recorder's settings pages could not be read; nothing written
        SetFileNotWritten = 3, // a set-file entry could not be written
        // Set file says "Errors" = "T" and names the samples never received; raw file holds what
        // arrived, zeros in their place.
        DownloadFailed = 4,
        RawFileNotWritten = 5, // set file says "Errors" = "T"; no raw file
        Busy = 6,              // a store was already running (called again from its progress)
    };
    static constexpr const char* NotFoundText = "QuenloII not found";

    // The settings pages are read through the device library in force (DeviceLibrary::current()).
    UsbControlLogic();
    // For tests: pages through another source (the download still uses the connection).
    explicit UsbControlLogic(SettingsPageSource& pages);
    ~UsbControlLogic();
    UsbControlLogic(const UsbControlLogic&) = delete;
    UsbControlLogic& operator=(const UsbControlLogic&) = delete;

    // Not owned; nullptr for none. Shows the current state at once.
    void setView(UsbControlView* newView);

    // Opens the connection if needed and shows its state. Throws when the device library
    // cannot be loaded.
    void initCable();
    // Root = full path without extension; set file root + ".qn2", raw file root + ".raw".
    void setFileNameRoot(const std::string& fileNameRootWithPath);
    // Shows the programming panel and, with a recorder, loads its setup into the option
    // buttons. Throws NumberedError 8193 "QuenloII_USB" "QuenloII not found" without one.
    void setForProgram();
    // n = 1: the serial number. Anything else changes nothing; ident is never set.
    void getNthValue(long n, long& value, std::string& ident);
    // Stores the recorder's test as the data set of the file-name root: set file (entries 1 to
    // 76), download with progress, raw file. errorCode: a StoreResult; left unchanged on
    // success. The set file says "Errors" = "F" only once the raw file is complete.
    void storeTestToFile(long& errorCode);
    // Why the last storeTestToFile failed and which files it kept, in one line; empty after a
    // store that succeeded.
    const std::string& storeFailureCause() const { return storeFailureCause_; }
    // Values for the next store. Line breaks (CR LF, a lone CR or a lone LF) become "[nl]".
    void setUserValues(bool metres, const std::string& comment, const std::string& unitRes,
                       const std::string& timeDate);
    // Shows the serial number and appends the calibration listing.
    void checkForSettings();
    void closeCable();
    bool cableOpen() const;

    // The programming panel.
    void selectPreTrigger(long percent);
    void selectSpeed(long hz);
    void selectEdge(RecorderSetup::Edge edge);
    // "Store Settings": stores the setup in the recorder, reports it, closes the connection and
    // raises programStoreSettings. Answers whether the recorder took it.
    bool storeSettings();
    // "Exit": closes the connection and raises programExit.
    void exit();

    // What is shown.
    const std::string& fileNameText() const { return fileRoot_; }
    const std::string& setFileName() const { return setFile_; }
    const std::string& rawFileName() const { return rawFile_; }
    const std::string& comment() const { return comment_; }
    const std::string& serialNrText() const { return serialText_; }
    const std::string& testNrText() const { return testText_; }
    const std::string& cableStateText() const { return cableText_; }
    const std::string& listing() const { return listing_; }
    long progressValue() const { return progress_; }
    const std::string& progressText() const { return progressText_; }
    bool programPanelVisible() const { return panelVisible_; }
    const RecorderSetup& setup() const { return setup_; }
    const std::string& totalTimeText() const { return totalTime_; }
    const std::string& preTrigTimeText() const { return preTrigTime_; }

    RecorderSettingsPages& settings() { return settings_; }
    RecorderCable& cable() { return cable_; }

    // Rules of the surface, for the shells.
    static RecorderSetup setupOfHardwareByte(std::uint8_t byte);
    // Speed code + pre-trigger code + 128 for break; 0 for a group without a selection.
    static std::uint8_t hardwareByteOfSetup(const RecorderSetup& setup);
    // Total = 1,048,576,000 / speed ms, pre-trigger = its share of it; "0.0" + " ms".
    static void recordingTimes(const RecorderSetup& setup, std::string& total,
                               std::string& preTrigger);
    static long clampPercent(long value);
    // "000" + " %".
    static std::string percentCaption(long value);
    // The identity and calibration figures as checkForSettings appends them: a line break
    // before each line, a blank line between the readings and the figures.
    static std::string calibrationListing(RecorderSettingsPages& settings);
    // Line breaks of any kind as "[nl]"; NUL characters dropped.
    static std::string storableText(const std::string& text);

private:
    UsbControlView& view() { return view_ != nullptr ? *view_ : noView_; }
    void wireCable();
    void onPercentDone(long value);
    void onCableOpenClosed(bool open);
    void refreshCableState();
    void refreshTimes();
    void showSetupAndTimes();
    void processEvents();
    // Entries 1 to 76; false at the first entry that could not be written.
    bool writeSetFile();
    // After a download that did not succeed: writes the raw file and names the samples never
    // received in the set file. Sets the failure's code and cause.
    void keepWhatArrived(long atrig, long preTriggerPts, long& errorCode);

    RecorderSettingsPages settings_;
    RecorderCable cable_;
    UsbControlView* view_ = nullptr;
    UsbControlView noView_;

    std::string fileRoot_, setFile_, rawFile_;
    bool metres_ = true;
    std::string comment_, unitRes_, timeDate_;
    std::string serialText_ = "Checking Cable";
    std::string testText_ = "Checking Cable";
    std::string cableText_;
    std::string listing_;
    long progress_ = 0;
    std::string progressText_;
    bool panelVisible_ = false;
    RecorderSetup setup_;
    std::string totalTime_ = "1024 ms";
    std::string preTrigTime_ = "256 ms";
    bool storing_ = false;
    std::string storeFailureCause_;
};
