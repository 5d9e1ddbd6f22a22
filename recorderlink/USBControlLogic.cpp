/*
 * Drives a QuenloII recorder on behalf of a view. Every displayed text and setup is kept in
 * members and pushed to the view on each change, so setView can replay the whole state to a new
 * view. The cable's percent and open/closed callbacks are wired in the constructor and cleared in
 * the destructor. Programming runs SetForProgram, then the select calls, then StoreSettings, which
 * writes the hardware byte through settings_ and closes the cable. Storing a test runs
 * SetUserValues and setFileNameRoot, then StoreTestToFile, which writes the set file with
 * Errors=T, downloads, writes the raw file and only then sets Errors=F.
 */
#include "recorderlink/USBControlLogic.h"

#include "rawdata/MissingSamples.h"
#include "recorderlink/QN2HardwareByte.h"
#include "recorderlink/QN2Stn.h"
#include "recorderlink/USBforQN2.h"
#include "settings/IniFile.h"
#include "settings/NumberedError.h"
#include "settings/UserInteraction.h"
#include "settings/mlUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// INI section names: most keys go under kMain, and per-channel calibration and user values go
// under kChannel.
const char* const kMain = "settings";
const char* const kChannel = "Channel1";

// One key of the set file; section points at kMain or kChannel.
struct Entry {
    const char* section;
    std::string key;
    std::string value;
};

// One decimal and a unit, e.g. 10485.76 gives "10485.8 ms".
std::string sMs(double ms) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    return buf;
}

// Why a file could not be written, from the errno its writer left.
std::string writeFailure(int error) {
    return error != 0 ? std::string(std::strerror(error))
                      : std::string("the disk may be full or unavailable");
}

} // namespace

// Uses the shared device connection as the page source.
USBControlLogic::USBControlLogic() : USBControlLogic(deviceConnectionPages()) {}

// Handlers are wired before the first cable state is shown, so any change reported from then on
// reaches this object.
USBControlLogic::USBControlLogic(QN2PageSource& pages) : settings_(pages) {
    wireCable();
    refreshCableState();
}

USBControlLogic::~USBControlLogic() {
    // The cable closes the connection when it goes; nothing of this object may hear of it.
    cable_.setCableOpenClosedChangeHandler(nullptr);
    cable_.setPercentDoneHandler(nullptr);
}

// Both lambdas capture this, which is why the destructor must clear them before the object goes.
void USBControlLogic::wireCable() {
    cable_.setPercentDoneHandler([this](long v) { onPercentDone(v); });
    cable_.setCableOpenClosedChangeHandler([this](bool open) { onCableOpenClosed(open); });
}

// Replays every cached text and setting, so a view set late shows the current state at once.
void USBControlLogic::setView(USBControlView* newView) {
    view_ = newView;
    USBControlView& v = view();
    v.showCableState(cableText_);
    v.showFileName(fileRoot_);
    v.showSerialNr(serialText_);
    v.showTestNr(testText_);
    v.showProgress(progress_, progressText_);
    v.showProgramPanel(panelVisible_);
    v.showSetup(setup_);
    v.showTimes(totalTime_, preTrigTime_);
}

void USBControlLogic::processEvents() {
    userInteraction().processEvents();
}

// Asks the shared connection, not cable_, so the text is right however the connection was opened
// or closed.
void USBControlLogic::refreshCableState() {
    cableText_ = USBforQN2::bIsOpen() ? "Cable Open" : "Cable Closed";
    view().showCableState(cableText_);
}

void USBControlLogic::onCableOpenClosed(bool open) {
    refreshCableState();
    // After a close, the next reads must come from the recorder again, so the cached settings are
    // reset.
    if (!open) {
        settings_.ResetSettings();
    }
}

// E.g. -5 gives 0 and 130 gives 100.
long USBControlLogic::clampPercent(long value) {
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

// Three digits with leading zeros, e.g. 7 gives "007 %".
std::string USBControlLogic::sPercentCaption(long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03ld %%", value);
    return buf;
}

void USBControlLogic::onPercentDone(long value) {
    const long v = clampPercent(value);
    // The view is repainted only when the clamped value changes, but events are processed on every
    // call so the window stays responsive during a download.
    if (v != progress_) {
        progress_ = v;
        progressText_ = sPercentCaption(v);
        view().showProgress(progress_, progressText_);
    }
    processEvents();
}

void USBControlLogic::InitCable() {
    USBforQN2::bOpenIfNeeded();
    refreshCableState();
}

// E.g. "/data/test1" gives the set file "/data/test1.qn2" and the raw file "/data/test1.raw"; call
// this before StoreTestToFile.
void USBControlLogic::setFileNameRoot(const std::string& vsFileNameRootWithPath) {
    fileRoot_ = vsFileNameRootWithPath;
    setFile_ = fileRoot_ + ".qn2";
    rawFile_ = fileRoot_ + ".raw";
    view().showFileName(fileRoot_);
}

// Decodes the byte read from the recorder into pre-trigger percent, sample speed and edge;
// hardwareByteOfSetup builds the byte back.
QN2RecorderSetup USBControlLogic::setupOfHardwareByte(std::uint8_t byte) {
    QN2RecorderSetup s;
    s.preTriggerPercent = QN2HardwareByte::preTrigPercent(QN2HardwareByte::preTrigCode(byte));
    s.sampleSpeedHz = QN2HardwareByte::sampleSpeedHz(QN2HardwareByte::speedCode(byte));
    s.edge = QN2HardwareByte::isBreak(byte) ? QN2RecorderSetup::Edge::Break
                                            : QN2RecorderSetup::Edge::Make;
    return s;
}

std::uint8_t USBControlLogic::hardwareByteOfSetup(const QN2RecorderSetup& setup) {
    const int speed = QN2HardwareByte::speedCodeOfHz(setup.sampleSpeedHz);
    const int pre = QN2HardwareByte::preTrigCodeOfPercent(setup.preTriggerPercent);
    // A value with no code (a negative result) adds nothing, so it falls back to code 0; the speed
    // and pre-trigger codes are summed and the break bit is added on top.
    int byte = (speed < 0 ? 0 : speed) + (pre < 0 ? 0 : pre);
    if (setup.edge == QN2RecorderSetup::Edge::Break) {
        byte += QN2HardwareByte::BreakBit;
    }
    return static_cast<std::uint8_t>(byte);
}

void USBControlLogic::recordingTimes(const QN2RecorderSetup& setup, std::string& rsTotal,
                                     std::string& rsPreTrigger) {
    // Without a selected speed the recorder records at the speed of code 0.
    const long hz = setup.sampleSpeedHz > 0 ? setup.sampleSpeedHz : 100000;
    // The recorder holds 1048576 samples, so the full record lasts 1048576000 / hz ms: at 100000
    // Hz that is 10485.76 ms, and 25 % pre-trigger gives 2621.44 ms.
    const double total = 1048576000.0 / static_cast<double>(hz);
    rsTotal = sMs(total);
    rsPreTrigger = sMs(static_cast<double>(setup.preTriggerPercent) / 100.0 * total);
}

void USBControlLogic::refreshTimes() {
    recordingTimes(setup_, totalTime_, preTrigTime_);
    view().showTimes(totalTime_, preTrigTime_);
}

void USBControlLogic::showSetupAndTimes() {
    view().showSetup(setup_);
    refreshTimes();
}

void USBControlLogic::SetForProgram() {
    panelVisible_ = true;
    view().showProgramPanel(true);
    const bool open = USBforQN2::bOpenIfNeeded();
    refreshCableState();
    // The panel and cable text are shown before the check, so the user sees the closed state when
    // the error is thrown.
    if (!open) {
        throw NumberedError(ErrNotFound, ErrorSource, NotFoundText);
    }
    processEvents();
    // Starts from what the recorder holds now, so the selections edit its current setup.
    setup_ = setupOfHardwareByte(settings_.bytHardwareSettingByte());
    showSetupAndTimes();
}

// Each select call changes one field of setup_ and repaints the setup and times; nothing reaches
// the recorder until StoreSettings.
void USBControlLogic::selectPreTrigger(long percent) {
    setup_.preTriggerPercent = percent;
    showSetupAndTimes();
}

void USBControlLogic::selectSpeed(long hz) {
    setup_.sampleSpeedHz = hz;
    showSetupAndTimes();
}

void USBControlLogic::selectEdge(QN2RecorderSetup::Edge edge) {
    setup_.edge = edge;
    showSetupAndTimes();
}

bool USBControlLogic::StoreSettings() {
    bool written = false;
    // written reports whether the recorder took the byte; the message and the return value both
    // follow it.
    settings_.SetHardwareSettingsByte(hardwareByteOfSetup(setup_), written);
    mlUtils::ShowMessage(written ? "Settings stored to QuenloII."
                                 : "Error - settings not stored to QuenloII.");
    // The cable is closed and the store event raised whether or not the write succeeded.
    CloseCable();
    view().raiseProgramStoreSettings();
    return written;
}

void USBControlLogic::Exit() {
    CloseCable();
    view().raiseProgramExit();
}

void USBControlLogic::GetNthValue(long vlN, long& rlValue, std::string& /*rsIdent*/) {
    // Only item 1, the serial number, is answered; for any other N, rlValue is left as the caller
    // passed it.
    if (vlN == 1) {
        rlValue = settings_.lUQ2GetSettingNr(QN2Stn::SerialNumber);
    }
}

// Makes text storable on one line of the set file: NUL characters are dropped and every break
// becomes "[nl]", e.g. "a\nb" becomes "a\r\nb" and then "a[nl]b".
std::string USBControlLogic::sStorableText(const std::string& text) {
    // A lone LF (as typed on this platform) is given the CR the conversion expects.
    std::string withCr;
    withCr.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            continue;
        }
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) {
            withCr += "\r\n";
        } else if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            withCr += "\r\n";
        } else {
            withCr += c;
        }
    }
    return mlUtils::sLineBreaksToNl(withCr);
}

// Only keeps the values; bWriteSetFile writes them at the next StoreTestToFile.
void USBControlLogic::SetUserValues(bool vbMetres, const std::string& vsComment,
                                    const std::string& vsUnitRes, const std::string& vsTimeDate) {
    metres_ = vbMetres;
    comment_ = sStorableText(vsComment);
    unitRes_ = sStorableText(vsUnitRes);
    timeDate_ = sStorableText(vsTimeDate);
}

std::string USBControlLogic::sCalibrationListing(clsQN2Settings& s) {
    std::string text;
    // Sixteen lines, each with the VS and VT calibration values of index n, in the recorder's
    // order.
    for (long n = 0; n <= 15; ++n) {
        text += "\r\nVS" + std::to_string(n) + "=" +
                std::to_string(s.lUQ2GetNthOrderedSettingNr(n, QN2Stn::VSSeries)) + "    VT" +
                std::to_string(n) + "=" +
                std::to_string(s.lUQ2GetNthOrderedSettingNr(n, QN2Stn::VTSeries));
    }
    text += "\r\n";
    // Labels shown to the user for single settings; their text differs from the set file's key
    // names.
    const std::pair<const char*, long> figures[] = {
        {"PreTrigTime=", QN2Stn::PreTrigTimeCode},
        {"Atrig=", QN2Stn::ATRIG},
        {"MeasurementNr=", QN2Stn::Measurement},
        {"DAC value=", QN2Stn::DAC},
        {"SampleSpeed=", QN2Stn::SampleSpeedInHz},
        {"ExtTrigType=", QN2Stn::Make},
        {"Trig Level Raw=", QN2Stn::TLRW},
        {"Trig Level Pct=", QN2Stn::TLPct},
        {"Calib Day=", QN2Stn::CD},
        {"Calib Month=", QN2Stn::CM},
        {"Calib Year Hi=", QN2Stn::CY},
        {"Calib Nr=", QN2Stn::CalibNr},
        {"Calib K=", QN2Stn::KVS},
        {"Calib Kt=", QN2Stn::KVT},
        {"Calib Rp=", QN2Stn::RP},
        {"Calib RS=", QN2Stn::RSRF},
        {"Calib Voff=", QN2Stn::VF},
    };
    // Each figure goes on its own line, CR LF first, after the series.
    for (const auto& [label, number] : figures) {
        text += "\r\n" + std::string(label) + std::to_string(s.lUQ2GetSettingNr(number));
    }
    return text;
}

void USBControlLogic::CheckForSettings() {
    serialText_ = std::to_string(settings_.lUQ2GetSettingNr(QN2Stn::SerialNumber));
    view().showSerialNr(serialText_);
    const std::string text = sCalibrationListing(settings_);
    // The listing accumulates over calls: each check appends to listing_ and to the view.
    listing_ += text;
    view().appendListing(text);
}

// cable_.CloseCable reports a close through its handler, which also refreshes; the direct call
// covers a connection that was already closed, when no handler runs.
void USBControlLogic::CloseCable() {
    cable_.CloseCable();
    refreshCableState();
}

bool USBControlLogic::bCableOpen() const {
    return cable_.bCableOpen();
}

// Builds every key of the set file and writes them one by one; the first failing write stops the
// loop and returns false, leaving the keys written so far in the file.
bool USBControlLogic::bWriteSetFile() {
    auto& s = settings_;
    // Reads each setting number from the recorder and gives it as decimal text.
    const auto n = [&s](long number) { return std::to_string(s.lUQ2GetSettingNr(number)); };
    std::vector<Entry> entries = {
        {kMain, "Length unit for unit resistance", metres_ ? "m" : "ft"},
        {kMain, "FileComment", comment_},
        {kChannel, "Unit resistance", unitRes_},
        {kChannel, "Date Downloaded", timeDate_},
        {kMain, "NumPtsDownloaded", "1048576"},
        {kMain, "TriggeredChannelNr", "1"},
        {kMain, "FirstPreTrigPtChannelNr", "1"},
        {kMain, "DataCollector", "QuenloVOD"},
        {kMain, "Quenlo", "T"},
        {kMain, "ResistancesSet", "T"},
        {kMain, "NrChannels2graph", "1"},
        // Says "F" only once the raw file is complete, so that a store cut short never claims
        // a good test.
        {kMain, "Errors", "T"},
        {kMain, "NrChannels", "1"},
        {kMain, "UNIBIP", "Unipolar"},
        {kMain, "UniBipCode#", "1"},
        {kMain, "RawFileCompressed", "F"},
        {kChannel, "ProbeOK", "True"},
        {kMain, "Serial Number", n(QN2Stn::SerialNumber)},
        {kMain, "ATRIG", n(QN2Stn::ATRIG)},
        {kMain, "CD", n(QN2Stn::CD)},
        {kMain, "CM", n(QN2Stn::CM)},
        {kMain, "CY", n(QN2Stn::CY)},
        {kMain, "TrigSel", n(QN2Stn::TrigSel)},
        {kMain, "SDR", n(QN2Stn::SDR)},
        {kMain, "BP", n(QN2Stn::BP)},
        {kMain, "TLRW", n(QN2Stn::TLRW)},
        {kMain, "TLPct", n(QN2Stn::TLPct)},
        {kMain, "SampleSpeedInHz", n(QN2Stn::SampleSpeedInHz)},
        {kMain, "PreTrigTimeCode#", n(QN2Stn::PreTrigTimeCode)},
        {kMain, "PreTriggerPts", n(QN2Stn::PreTriggerPts)},
        {kMain, "OFL", n(QN2Stn::OFL)},
        {kMain, "ExtTrigCode", n(QN2Stn::ExtTrigCode)},
        {kChannel, "VF", n(QN2Stn::VF)},
        {kChannel, "VTF", n(QN2Stn::VTF)},
        {kChannel, "KVS", n(QN2Stn::KVS)},
        {kChannel, "KVT", n(QN2Stn::KVT)},
        {kChannel, "RP", n(QN2Stn::RP)},
        {kChannel, "RSRF", n(QN2Stn::RSRF)},
        {kChannel, "DAC", n(QN2Stn::DAC)},
        {kChannel, "DACLO", n(QN2Stn::DACLO)},
        {kChannel, "ADCHi", n(QN2Stn::ADCHi)},
        {kChannel, "VSinit", n(QN2Stn::VSinit)},
    };
    // VT0..VT15 come first, then VS0..VS15, then Make and Measurement.
    for (long i = 0; i <= 15; ++i) {
        entries.push_back({kChannel, "VT" + std::to_string(i),
                           std::to_string(s.lUQ2GetNthOrderedSettingNr(i, QN2Stn::VTSeries))});
    }
    for (long i = 0; i <= 15; ++i) {
        entries.push_back({kChannel, "VS" + std::to_string(i),
                           std::to_string(s.lUQ2GetNthOrderedSettingNr(i, QN2Stn::VSSeries))});
    }
    entries.push_back({kMain, "Make", n(QN2Stn::Make)});
    entries.push_back({kMain, "Measurement", n(QN2Stn::Measurement)});

    for (const auto& e : entries) {
        if (!IniFile::writeValue(setFile_, e.section, e.key, e.value)) {
            return false;
        }
    }
    return true;
}

// Stores one test. rlErrorCode is set only when something fails, and storeFailureCause_ then says
// what failed and which files were kept.
void USBControlLogic::StoreTestToFile(long& rlErrorCode) {
    // A second call made while a store runs, from events processed during the download, returns
    // Busy at once.
    if (storing_) {
        rlErrorCode = Busy;
        return;
    }
    // Clears storing_ on every return and on an exception.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(storing_);

    panelVisible_ = false;
    storeFailureCause_.clear();
    view().showProgramPanel(false);
    const bool open = USBforQN2::bOpenIfNeeded();
    refreshCableState();
    if (!open) {
        rlErrorCode = NoRecorder;
        storeFailureCause_ = "No recorder was found (is the Quenlo II connected and switched "
                             "on?); no files were written.";
        return;
    }
    // Every test has its own trigger position, pre-trigger points and calibration: the pages
    // cached for an earlier test must not describe this one.
    settings_.ResetSettings();
    // Reads the pages afresh after the reset; if this fails, nothing has been written yet.
    if (!settings_.bSettingPagesRead()) {
        rlErrorCode = SettingsNotRead;
        storeFailureCause_ = "The recorder's settings could not be read; no files were written.";
        return;
    }

    serialText_ = "QuenloII  #" + std::to_string(settings_.lUQ2GetSettingNr(QN2Stn::SerialNumber));
    testText_ = "Test # " + std::to_string(settings_.lUQ2GetSettingNr(QN2Stn::Measurement));
    view().showSerialNr(serialText_);
    view().showTestNr(testText_);
    processEvents();

    std::error_code ec;
    // Remembered so that a failed first write removes a file made by this call but never one that
    // was there before.
    const bool setFileExisted = std::filesystem::exists(setFile_, ec);
    // A set file stored over keeps no mark of samples its earlier test never received.
    const bool staleMark = IniFile::readValue(setFile_, kMain, MissingSamples::Key).has_value();
    // errno is cleared so writeFailure sees only what the writers set; 0 gives the generic text.
    errno = 0;
    if (!bWriteSetFile() ||
        (staleMark && !IniFile::writeValue(setFile_, kMain, MissingSamples::Key, ""))) {
        const std::string why = writeFailure(errno);
        // A file that was there before is kept; only one made by this call is removed.
        if (!setFileExisted) {
            std::filesystem::remove(setFile_, ec);
        }
        rlErrorCode = SetFileNotWritten;
        storeFailureCause_ = "The set file " + setFile_ + " could not be written: " + why +
                             (setFileExisted ? "; it may be incomplete and says the download had "
                                               "errors."
                                             : "; no files were kept.");
        return;
    }

    // The trigger address and the pre-trigger point count let the cable put the ring buffer into
    // file order.
    const long preTriggerPts = settings_.lUQ2GetSettingNr(QN2Stn::PreTriggerPts);
    const long atrig = settings_.lUQ2GetSettingNr(QN2Stn::ATRIG);
    cable_.DownloadToArray(atrig, preTriggerPts);
    // A failed download still writes what arrived; keepWhatArrived sets the error code and the
    // cause.
    if (!cable_.bDownloadOK()) {
        keepWhatArrived(atrig, preTriggerPts, rlErrorCode);
        return;
    }
    bool written = false;
    errno = 0;
    // The set file already says Errors=T, so a raw file that fails to write leaves it marked bad.
    cable_.WriteArrayToFile(rawFile_, written);
    if (!written) {
        rlErrorCode = RawFileNotWritten;
        storeFailureCause_ =
            "The raw data file " + rawFile_ + " could not be written: " + writeFailure(errno) +
            "; only the set file " + setFile_ + " was kept, and it says the download had errors.";
        return;
    }
    errno = 0;
    // Only now, with both files complete, is the test marked free of errors.
    if (!IniFile::writeValue(setFile_, kMain, "Errors", "F")) {
        rlErrorCode = SetFileNotWritten;
        storeFailureCause_ = "The set file " + setFile_ +
                             " could not be finished: " + writeFailure(errno) +
                             "; it was kept with the raw data file " + rawFile_ +
                             " and says the download had errors.";
    }
}

// Handles a download that did not finish: it writes the raw file anyway, names the missing runs in
// the set file and says in storeFailureCause_ how much arrived. rlErrorCode is always
// DownloadFailed.
void USBControlLogic::keepWhatArrived(long atrig, long preTriggerPts, long& rlErrorCode) {
    rlErrorCode = DownloadFailed;
    const std::string brokeOff =
        "The download broke off at " + std::to_string(cable_.lPercentDone()) + " %";
    // runsNotReceived works out the missing runs from atrig, the pre-trigger points and the count
    // the cable estimates it received.
    const std::vector<MissingSamples::Run> missing =
        MissingSamples::runsNotReceived(atrig, preTriggerPts, cable_.lRingWordsReceived());
    bool written = false;
    errno = 0;
    cable_.WriteArrayToFile(rawFile_, written);
    if (!written) {
        storeFailureCause_ = brokeOff + ", and the raw data file " + rawFile_ +
                             " could not be written: " + writeFailure(errno) +
                             "; only the set file " + setFile_ +
                             " was kept, and it says the download had errors.";
        return;
    }
    errno = 0;
    // With no missing runs nothing is written, so the mark cleared earlier stays cleared.
    if (!missing.empty() && !IniFile::writeValue(setFile_, kMain, MissingSamples::Key,
                                                 MissingSamples::sText(missing))) {
        storeFailureCause_ =
            brokeOff +
            ", and the set file could not name the samples never received: " + writeFailure(errno) +
            ". Kept: " + setFile_ + " and " + rawFile_ +
            ", which reads them as zeros; the set file says the download had "
            "errors.";
        return;
    }
    const long never = MissingSamples::lCount(missing);
    const std::string kept = ". Kept: " + setFile_ + " and " + rawFile_;
    // If every ring word is missing, nothing was received; if some are missing, a count is given;
    // if none are missing, the download failed only at its end.
    if (never == clsQN2cable::RingWords) {
        storeFailureCause_ = brokeOff + ": no sample was received" + kept +
                             "; the set file says so and holds no data.";
    } else if (never > 0) {
        storeFailureCause_ =
            brokeOff + ": " + std::to_string(never) + " of the " +
            std::to_string(clsQN2cable::RingWords) + " samples were never received" + kept +
            "; the set file names them, leaves them out of the analysis and says the download "
            "had errors.";
    } else {
        storeFailureCause_ =
            "The download reported an error at its end" + kept + "; the set file says so.";
    }
}
