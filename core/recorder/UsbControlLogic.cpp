/*
 * Drives the recorder's USB panel without a window. Every displayed text and value is kept in
 * members and each change is pushed to the view, or to noView_ when none is attached. A stored
 * test follows a fixed order: open the connection, then drop and re-read the settings pages. Next
 * it writes the set file with Errors = T, downloads through the cable and writes the raw file.
 * Only then is Errors set to F, and each failure leaves a StoreResult and a one-line cause. For
 * programming, setForProgram decodes the hardware byte into setup_, the select calls edit it and
 * storeSettings encodes it back.
 */
#include "core/recorder/UsbControlLogic.h"

#include "core/base/ErrorSource.h"
#include "core/base/IniFile.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/rawdata/MissingSamples.h"
#include "core/recorder/DeviceConnection.h"
#include "core/recorder/RecorderSetting.h"
#include "core/recorderformat/HardwareByte.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

const char* const kMain = "settings";
const char* const kChannel = "Channel1";

// One set-file entry; the entries are written in the order of the vector.
struct Entry {
    const char* section;
    std::string key;
    std::string value;
};

std::string msText(double ms) {
    char buf[64];
    // One decimal place: 10485.76 becomes "10485.8 ms".
    std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    return buf;
}

// Why a file could not be written, from the errno its writer left.
std::string writeFailure(int error) {
    // errno 0 means the writer left no cause. Each caller therefore zeroes errno just before the
    // write it reports on.
    return error != 0 ? std::string(std::strerror(error))
                      : std::string("the disk may be full or unavailable");
}

} // namespace

UsbControlLogic::UsbControlLogic() : UsbControlLogic(DeviceLibrary::current()) {}

UsbControlLogic::UsbControlLogic(SettingsPageSource& pages) : settings_(pages) {
    // The handlers are attached before the first state refresh, so every later change of cable
    // state reaches this object.
    wireCable();
    refreshCableState();
}

UsbControlLogic::~UsbControlLogic() {
    // The cable closes the connection when it goes; nothing of this object may hear of it.
    cable_.setCableOpenClosedChangeHandler(nullptr);
    cable_.setPercentDoneHandler(nullptr);
}

void UsbControlLogic::wireCable() {
    cable_.setPercentDoneHandler([this](long v) { onPercentDone(v); });
    cable_.setCableOpenClosedChangeHandler([this](bool open) { onCableOpenClosed(open); });
}

void UsbControlLogic::setView(UsbControlView* newView) {
    // Re-sends every cached text, so a view attached later shows the current state at once. A
    // nullptr view sends all later calls to noView_.
    view_ = newView;
    UsbControlView& v = view();
    v.showCableState(cableText_);
    v.showFileName(fileRoot_);
    v.showSerialNr(serialText_);
    v.showTestNr(testText_);
    v.showProgress(progress_, progressText_);
    v.showProgramPanel(panelVisible_);
    v.showSetup(setup_);
    v.showTimes(totalTime_, preTrigTime_);
}

void UsbControlLogic::processEvents() {
    userInteraction().processEvents();
}

void UsbControlLogic::refreshCableState() {
    cableText_ = DeviceConnection::isOpen() ? "Cable Open" : "Cable Closed";
    view().showCableState(cableText_);
}

void UsbControlLogic::onCableOpenClosed(bool open) {
    refreshCableState();
    if (!open) {
        // On close the page cache is zeroed, so the next settings access reads from the recorder
        // connected at that time.
        settings_.resetSettings();
    }
}

long UsbControlLogic::clampPercent(long value) {
    // -5 gives 0 and 130 gives 100.
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

std::string UsbControlLogic::percentCaption(long value) {
    char buf[32];
    // Three zero-padded digits: 7 gives "007 %" and 100 gives "100 %".
    std::snprintf(buf, sizeof buf, "%03ld %%", value);
    return buf;
}

void UsbControlLogic::onPercentDone(long value) {
    const long v = clampPercent(value);
    // The view repaints only when the clamped percent changes, but events are pumped on every
    // call. That pumping is how a second storeTestToFile can arrive while one runs, and storing_
    // turns it away as Busy.
    if (v != progress_) {
        progress_ = v;
        progressText_ = percentCaption(v);
        view().showProgress(progress_, progressText_);
    }
    processEvents();
}

void UsbControlLogic::initCable() {
    DeviceConnection::openIfNeeded();
    refreshCableState();
}

void UsbControlLogic::setFileNameRoot(const std::string& fileNameRootWithPath) {
    // Root "t1" gives the set file "t1.qn2" and the raw file "t1.raw"; the root is used as given.
    fileRoot_ = fileNameRootWithPath;
    setFile_ = fileRoot_ + ".qn2";
    rawFile_ = fileRoot_ + ".raw";
    view().showFileName(fileRoot_);
}

RecorderSetup UsbControlLogic::setupOfHardwareByte(std::uint8_t byte) {
    RecorderSetup s;
    s.preTriggerPercent = HardwareByte::preTrigPercent(HardwareByte::preTrigCode(byte));
    s.sampleSpeedHz = HardwareByte::sampleSpeedHz(HardwareByte::speedCode(byte));
    s.edge = HardwareByte::isBreak(byte) ? RecorderSetup::Edge::Break : RecorderSetup::Edge::Make;
    return s;
}

std::uint8_t UsbControlLogic::hardwareByteOfSetup(const RecorderSetup& setup) {
    const int speed = HardwareByte::speedCodeOfHz(setup.sampleSpeedHz);
    const int pre = HardwareByte::preTrigCodeOfPercent(setup.preTriggerPercent);
    // A code below 0, meaning no match for the selected value, adds 0, so an unselected group
    // leaves its part of the byte at code 0.
    int byte = (speed < 0 ? 0 : speed) + (pre < 0 ? 0 : pre);
    if (setup.edge == RecorderSetup::Edge::Break) {
        byte += HardwareByte::BreakBit;
    }
    return static_cast<std::uint8_t>(byte);
}

void UsbControlLogic::recordingTimes(const RecorderSetup& setup, std::string& total,
                                     std::string& preTrigger) {
    // Without a selected speed the recorder records at the speed of code 0.
    const long hz = setup.sampleSpeedHz > 0 ? setup.sampleSpeedHz : 100000;
    // 100000 Hz gives 10485.76 ms, shown as "10485.8 ms". With 25 % pre-trigger the pre-trigger
    // time is 2621.44 ms, shown as "2621.4 ms".
    const double totalMs = 1048576000.0 / static_cast<double>(hz);
    total = msText(totalMs);
    preTrigger = msText(static_cast<double>(setup.preTriggerPercent) / 100.0 * totalMs);
}

void UsbControlLogic::refreshTimes() {
    recordingTimes(setup_, totalTime_, preTrigTime_);
    view().showTimes(totalTime_, preTrigTime_);
}

void UsbControlLogic::showSetupAndTimes() {
    view().showSetup(setup_);
    refreshTimes();
}

void UsbControlLogic::setForProgram() {
    // The panel is shown before the connection check, so it stays visible when the recorder is
    // missing and the NumberedError is thrown.
    panelVisible_ = true;
    view().showProgramPanel(true);
    const bool open = DeviceConnection::openIfNeeded();
    refreshCableState();
    if (!open) {
        throw NumberedError(ErrorNumber::RecorderNotFound, ErrorSource::UsbControl, NotFoundText);
    }
    processEvents();
    // Uses the cached recording page if it is already read; otherwise this first access reads it.
    setup_ = setupOfHardwareByte(settings_.hardwareSettingByte());
    showSetupAndTimes();
}

void UsbControlLogic::selectPreTrigger(long percent) {
    setup_.preTriggerPercent = percent;
    showSetupAndTimes();
}

void UsbControlLogic::selectSpeed(long hz) {
    setup_.sampleSpeedHz = hz;
    showSetupAndTimes();
}

void UsbControlLogic::selectEdge(RecorderSetup::Edge edge) {
    setup_.edge = edge;
    showSetupAndTimes();
}

bool UsbControlLogic::storeSettings() {
    bool written = false;
    // The message, the closing of the connection and programStoreSettings all happen whether or
    // not the write succeeded. The return value is the caller's only sign of failure.
    settings_.setHardwareSettingsByte(hardwareByteOfSetup(setup_), written);
    Messages::showMessage(written ? "Settings stored to QuenloII."
                                  : "Error - settings not stored to QuenloII.");
    closeCable();
    view().raiseProgramStoreSettings();
    return written;
}

void UsbControlLogic::exit() {
    closeCable();
    view().raiseProgramExit();
}

void UsbControlLogic::getNthValue(long n, long& value, std::string& /*ident*/) {
    // Only n = 1 is answered; for any other n, value keeps what it held.
    if (n == 1) {
        value = settings_.settingValue(RecorderSetting::SerialNumber);
    }
}

std::string UsbControlLogic::storableText(const std::string& text) {
    // A lone LF (as typed on this platform) is given the CR the conversion expects.
    std::string withCr;
    withCr.reserve(text.size() + 16);
    // Trace: "a\r\r\nb\n" keeps a and turns the lone CR into CR LF. It then keeps the CR LF pair
    // and gives the final lone LF its CR, giving "a\r\n\r\nb\r\n" before lineBreaksToNl.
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
    return Messages::lineBreaksToNl(withCr);
}

void UsbControlLogic::setUserValues(bool metres, const std::string& comment,
                                    const std::string& unitRes, const std::string& timeDate) {
    metres_ = metres;
    // Each text is normalised once here and kept until the next call, so every later store writes
    // the same texts.
    comment_ = storableText(comment);
    unitRes_ = storableText(unitRes);
    timeDate_ = storableText(timeDate);
}

std::string UsbControlLogic::calibrationListing(RecorderSettingsPages& s) {
    std::string text;
    // Sixteen lines pair VSn with VTn for n = 0..15. The lone "\r\n" after them, together with the
    // leading break of the next line, makes the blank line before the 17 figures.
    for (long n = 0; n <= 15; ++n) {
        text += "\r\nVS" + std::to_string(n) + "=" +
                std::to_string(s.nthOrderedSettingValue(n, RecorderSetting::VSSeries)) + "    VT" +
                std::to_string(n) + "=" +
                std::to_string(s.nthOrderedSettingValue(n, RecorderSetting::VTSeries));
    }
    text += "\r\n";
    const std::pair<const char*, long> figures[] = {
        {"PreTrigTime=", RecorderSetting::PreTrigTimeCode},
        {"Atrig=", RecorderSetting::ATRIG},
        {"MeasurementNr=", RecorderSetting::Measurement},
        {"DAC value=", RecorderSetting::DAC},
        {"SampleSpeed=", RecorderSetting::SampleSpeedInHz},
        {"ExtTrigType=", RecorderSetting::Make},
        {"Trig Level Raw=", RecorderSetting::TLRW},
        {"Trig Level Pct=", RecorderSetting::TLPct},
        {"Calib Day=", RecorderSetting::CD},
        {"Calib Month=", RecorderSetting::CM},
        {"Calib Year Hi=", RecorderSetting::CY},
        {"Calib Nr=", RecorderSetting::CalibNr},
        {"Calib K=", RecorderSetting::KVS},
        {"Calib Kt=", RecorderSetting::KVT},
        {"Calib Rp=", RecorderSetting::RP},
        {"Calib RS=", RecorderSetting::RSRF},
        {"Calib Voff=", RecorderSetting::VF},
    };
    for (const auto& [label, number] : figures) {
        text += "\r\n" + std::string(label) + std::to_string(s.settingValue(number));
    }
    return text;
}

void UsbControlLogic::checkForSettings() {
    serialText_ = std::to_string(settings_.settingValue(RecorderSetting::SerialNumber));
    view().showSerialNr(serialText_);
    const std::string text = calibrationListing(settings_);
    // listing_ accumulates: each call appends a new block after the earlier ones.
    listing_ += text;
    view().appendListing(text);
}

void UsbControlLogic::closeCable() {
    cable_.closeCable();
    refreshCableState();
}

bool UsbControlLogic::cableOpen() const {
    return cable_.cableOpen();
}

bool UsbControlLogic::writeSetFile() {
    auto& s = settings_;
    const auto n = [&s](long number) { return std::to_string(s.settingValue(number)); };
    // All 42 values here are decoded before any write, so every settings read happens before the
    // file is touched. "Errors" = "T" is entry 12, ahead of every recorder figure.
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
        {kMain, "Serial Number", n(RecorderSetting::SerialNumber)},
        {kMain, "ATRIG", n(RecorderSetting::ATRIG)},
        {kMain, "CD", n(RecorderSetting::CD)},
        {kMain, "CM", n(RecorderSetting::CM)},
        {kMain, "CY", n(RecorderSetting::CY)},
        {kMain, "TrigSel", n(RecorderSetting::TrigSel)},
        {kMain, "SDR", n(RecorderSetting::SDR)},
        {kMain, "BP", n(RecorderSetting::BP)},
        {kMain, "TLRW", n(RecorderSetting::TLRW)},
        {kMain, "TLPct", n(RecorderSetting::TLPct)},
        {kMain, "SampleSpeedInHz", n(RecorderSetting::SampleSpeedInHz)},
        {kMain, "PreTrigTimeCode#", n(RecorderSetting::PreTrigTimeCode)},
        {kMain, "PreTriggerPts", n(RecorderSetting::PreTriggerPts)},
        {kMain, "OFL", n(RecorderSetting::OFL)},
        {kMain, "ExtTrigCode", n(RecorderSetting::ExtTrigCode)},
        {kChannel, "VF", n(RecorderSetting::VF)},
        {kChannel, "VTF", n(RecorderSetting::VTF)},
        {kChannel, "KVS", n(RecorderSetting::KVS)},
        {kChannel, "KVT", n(RecorderSetting::KVT)},
        {kChannel, "RP", n(RecorderSetting::RP)},
        {kChannel, "RSRF", n(RecorderSetting::RSRF)},
        {kChannel, "DAC", n(RecorderSetting::DAC)},
        {kChannel, "DACLO", n(RecorderSetting::DACLO)},
        {kChannel, "ADCHi", n(RecorderSetting::ADCHi)},
        {kChannel, "VSinit", n(RecorderSetting::VSinit)},
    };
    // VT0..VT15 and then VS0..VS15 bring the count to 74, before Make and Measurement make 76.
    for (long i = 0; i <= 15; ++i) {
        entries.push_back({kChannel, "VT" + std::to_string(i),
                           std::to_string(s.nthOrderedSettingValue(i, RecorderSetting::VTSeries))});
    }
    for (long i = 0; i <= 15; ++i) {
        entries.push_back({kChannel, "VS" + std::to_string(i),
                           std::to_string(s.nthOrderedSettingValue(i, RecorderSetting::VSSeries))});
    }
    entries.push_back({kMain, "Make", n(RecorderSetting::Make)});
    entries.push_back({kMain, "Measurement", n(RecorderSetting::Measurement)});

    // Writing stops at the first failed entry and leaves the entries before it in the file.
    for (const auto& e : entries) {
        if (!IniFile::writeValue(setFile_, e.section, e.key, e.value)) {
            return false;
        }
    }
    return true;
}

void UsbControlLogic::storeTestToFile(long& errorCode) {
    // errorCode is written only on failure, so a caller that presets it to Stored reads Stored
    // after success.
    if (storing_) {
        errorCode = Busy;
        return;
    }
    // Clears storing_ on every return path, including an exception thrown from the view or the
    // cable.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(storing_);

    panelVisible_ = false;
    // The cause is cleared only after the Busy check, so a Busy reply leaves the running store's
    // cause in place.
    storeFailureCause_.clear();
    view().showProgramPanel(false);
    const bool open = DeviceConnection::openIfNeeded();
    refreshCableState();
    if (!open) {
        errorCode = NoRecorder;
        storeFailureCause_ = "No recorder was found (is the Quenlo II connected and switched "
                             "on?); no files were written.";
        return;
    }
    // Every test has its own trigger position, pre-trigger points and calibration: the pages
    // cached for an earlier test must not describe this one.
    settings_.resetSettings();
    // Any page that fails to read stops the store before a file is created.
    if (!settings_.settingPagesRead()) {
        errorCode = SettingsNotRead;
        storeFailureCause_ = "The recorder's settings could not be read; no files were written.";
        return;
    }

    serialText_ =
        "QuenloII  #" + std::to_string(settings_.settingValue(RecorderSetting::SerialNumber));
    testText_ = "Test # " + std::to_string(settings_.settingValue(RecorderSetting::Measurement));
    view().showSerialNr(serialText_);
    view().showTestNr(testText_);
    processEvents();

    std::error_code ec;
    // Whether the set file existed decides the cleanup. A file this call created is removed on
    // failure; an older one is left as the partial write made it.
    const bool setFileExisted = std::filesystem::exists(setFile_, ec);
    // A set file stored over keeps no mark of samples its earlier test never received.
    const bool staleMark = IniFile::readValue(setFile_, kMain, MissingSamples::Key).has_value();
    // errno is zeroed so that writeFailure reports only what this write left.
    errno = 0;
    if (!writeSetFile() ||
        (staleMark && !IniFile::writeValue(setFile_, kMain, MissingSamples::Key, ""))) {
        const std::string why = writeFailure(errno);
        if (!setFileExisted) {
            std::filesystem::remove(setFile_, ec);
        }
        errorCode = SetFileNotWritten;
        storeFailureCause_ = "The set file " + setFile_ + " could not be written: " + why +
                             (setFileExisted ? "; it may be incomplete and says the download had "
                                               "errors."
                                             : "; no files were kept.");
        return;
    }

    const long preTriggerPts = settings_.settingValue(RecorderSetting::PreTriggerPts);
    const long atrig = settings_.settingValue(RecorderSetting::ATRIG);
    // The trigger address and the pre-trigger point count come from the freshly read pages. They
    // go to the download and, on failure, to MissingSamples to locate the words not received.
    cable_.downloadToArray(atrig, preTriggerPts);
    if (!cable_.downloadOk()) {
        keepWhatArrived(atrig, preTriggerPts, errorCode);
        return;
    }
    bool written = false;
    errno = 0;
    cable_.writeArrayToFile(rawFile_, written);
    // Errors stays "T" here, because the final flag write below is never reached.
    if (!written) {
        errorCode = RawFileNotWritten;
        storeFailureCause_ =
            "The raw data file " + rawFile_ + " could not be written: " + writeFailure(errno) +
            "; only the set file " + setFile_ + " was kept, and it says the download had errors.";
        return;
    }
    errno = 0;
    // The flag turns to "F" only after the raw file is written, and errorCode stays untouched when
    // this write succeeds.
    if (!IniFile::writeValue(setFile_, kMain, "Errors", "F")) {
        errorCode = SetFileNotWritten;
        storeFailureCause_ = "The set file " + setFile_ +
                             " could not be finished: " + writeFailure(errno) +
                             "; it was kept with the raw data file " + rawFile_ +
                             " and says the download had errors.";
    }
}

void UsbControlLogic::keepWhatArrived(long atrig, long preTriggerPts, long& errorCode) {
    // The set file already exists at this point, so every branch below keeps it. The raw file is
    // written even after a failed download and holds what arrived.
    errorCode = DownloadFailed;
    const std::string brokeOff =
        "The download broke off at " + std::to_string(cable_.percentDone()) + " %";
    const std::vector<MissingSamples::Run> missing =
        MissingSamples::runsNotReceived(atrig, preTriggerPts, cable_.ringWordsReceived());
    bool written = false;
    errno = 0;
    cable_.writeArrayToFile(rawFile_, written);
    if (!written) {
        storeFailureCause_ = brokeOff + ", and the raw data file " + rawFile_ +
                             " could not be written: " + writeFailure(errno) +
                             "; only the set file " + setFile_ +
                             " was kept, and it says the download had errors.";
        return;
    }
    errno = 0;
    // Nothing is written to the set file when no run is missing; the cause then reports an error
    // at the end of the download.
    if (!missing.empty() &&
        !IniFile::writeValue(setFile_, kMain, MissingSamples::Key, MissingSamples::text(missing))) {
        storeFailureCause_ =
            brokeOff +
            ", and the set file could not name the samples never received: " + writeFailure(errno) +
            ". Kept: " + setFile_ + " and " + rawFile_ +
            ", which reads them as zeros; the set file says the download had "
            "errors.";
        return;
    }
    const long never = MissingSamples::count(missing);
    const std::string kept = ". Kept: " + setFile_ + " and " + rawFile_;
    // A count equal to RingWords means no sample arrived. A count of 0 means every word arrived
    // even though the cable reported a failure.
    if (never == RecorderCable::RingWords) {
        storeFailureCause_ = brokeOff + ": no sample was received" + kept +
                             "; the set file says so and holds no data.";
    } else if (never > 0) {
        storeFailureCause_ =
            brokeOff + ": " + std::to_string(never) + " of the " +
            std::to_string(RecorderCable::RingWords) + " samples were never received" + kept +
            "; the set file names them, leaves them out of the analysis and says the download "
            "had errors.";
    } else {
        storeFailureCause_ =
            "The download reported an error at its end" + kept + "; the set file says so.";
    }
}
