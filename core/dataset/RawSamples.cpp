/*
 * Checks a data set's raw data file, derives the time axis's origin and interval from the set
 * file, and maps the samples through a RawSampleReader that the object then owns. open runs the
 * file checks first, so size and permission problems are named before any mapping. isOpen, reader
 * and copySamples all depend on that reader being present.
 */
#include "core/dataset/RawSamples.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/SetFile.h"
#include "core/dataset/SetFileChecks.h"
#include "core/dataset/TimeAxis.h"
#include "core/rawdata/RawFileSettings.h"
#include "core/rawdata/RawSampleReader.h"

#include <unistd.h>

// Defined here, where RawSampleReader is a complete type, because the unique_ptr member needs one
// to destroy the reader.
RawSamples::RawSamples() = default;
RawSamples::~RawSamples() = default;

// Answers the file's size in 16-bit words, rounded down: 4 bytes is the least accepted, and 5
// bytes give 2 words. The regular-file check comes before the status call, so a FIFO or device is
// refused without being opened.
long long RawSamples::checkedWords() const {
    FileSystem& files = fileSystem();
    if (const std::string problem = Paths::notRegularProblem(fileName_); !problem.empty()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet, problem);
    }
    struct stat st {};
    if (!files.status(fileName_, st)) {
        throw NumberedError(ErrorNumber::FileNotFound, ErrorSource::DataSet,
                            "The raw data file " + fileName_ + " does not exist");
    }
    const long long bytes = static_cast<long long>(st.st_size);
    if (bytes < 4) {
        throw NumberedError(ErrorNumber::InputPastEndOfFile, ErrorSource::DataSet,
                            "The raw data file " + fileName_ +
                                (bytes == 0 ? " is empty" : " holds no whole sample"));
    }
    if (!files.access(fileName_, R_OK)) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet,
                            "The raw data file " + fileName_ + " cannot be read");
    }
    return bytes / 2;
}

long long RawSamples::open(const SetFile& setFile, int channels, RawFileSettings& rawSettings,
                           TimeAxis& time) {
    fileName_ = setFile.rawFileName();
    const long long total = checkedWords();
    const std::string& setFilePath = setFile.setFileName();
    for (const char* key : {"SampleSpeedInHz", "PreTriggerPts"}) {
        SetFileChecks::requireNumber(setFilePath, "settings", key);
    }
    const long speed = setFile.getSetLongInt("settings", "SampleSpeedInHz");
    const long preTrigger = setFile.getSetLongInt("settings", "PreTriggerPts");
    if (speed <= 0) {
        throw NumberedError(ErrorNumber::InvalidNumber, ErrorSource::SetFile,
                            "\"SampleSpeedInHz\" of section [settings] is " +
                                std::to_string(speed) + " in " + setFilePath +
                                "; it must be above 0");
    }
    const bool stopPressed = setFile.isSettingTrue("settings", "Stop Pressed");
    const bool triggered = setFile.isSettingTrue("settings", "Triggered");
    // p counts the words before the trigger. A recording stopped by hand without a trigger puts
    // the trigger at its end: 2,000 words on 2 channels give p = 1,998.
    long long p = preTrigger;
    if (stopPressed && !triggered) {
        p = total - channels;
    }
    bool perChannelRate = false;
    try {
        perChannelRate = setFile.isGrando() || setFile.isPellam();
    } catch (const NumberedError&) {
        perChannelRate = false;
    }
    // The origin is minus the pre-trigger samples per channel, in milliseconds: p = 999, 2
    // channels and 1,000 Hz give 1000 / 2 = 500 samples, so -500 ms. The interval is 1 ms when the
    // rate is per channel (isGrando or isPellam); otherwise the rate is shared among the channels
    // and the interval is 2 ms.
    time.setSampling(-static_cast<double>((p + 1) / channels) * 1000.0 / static_cast<double>(speed),
                     perChannelRate ? 1000.0 / static_cast<double>(speed)
                                    : 1000.0 / static_cast<double>(speed) * channels);
    // The reader stays local until mapping succeeds, so a throw leaves reader_ as it was and frees
    // the new reader.
    auto reader = std::make_unique<RawSampleReader>();
    reader->initMapFileAndRead(setFile, fileName_, channels, rawSettings, true);
    time.setPoints(static_cast<long>(total / channels));
    reader_ = std::move(reader);
    return total;
}

void RawSamples::reportOpeningFailure(const std::exception& e) const {
    const auto* numbered = dynamic_cast<const NumberedError*>(&e);
    // A missing or empty file is no lack of memory: its cause is all there is to say.
    if (numbered && (numbered->is(ErrorNumber::FileNotFound) ||
                     numbered->is(ErrorNumber::InputPastEndOfFile))) {
        Messages::showMessage(e.what());
        return;
    }
    // MapFileOpen, which reader() also throws, is reworded to name the raw file; every other error
    // keeps its own text after the memory message.
    const std::string cause = numbered && numbered->is(ErrorNumber::MapFileOpen)
                                  ? "The raw data file " + fileName_ + " cannot be read as samples"
                                  : std::string(e.what());
    Messages::showMessage("Can't read data - not enough virtual memory.[nl]" + cause);
}

// close unmaps before dropping the reader; reset only drops it.
void RawSamples::close() {
    if (reader_) {
        reader_->unMapFile();
        reader_.reset();
    }
}

void RawSamples::reset() {
    reader_.reset();
}

RawSampleReader& RawSamples::reader() const {
    if (!reader_) {
        throw NumberedError(ErrorNumber::MapFileOpen, ErrorSource::MapFile,
                            "Error opening file: " + fileName_);
    }
    return *reader_;
}

void RawSamples::copySamples(long firstLocation, long count, std::uint16_t* out) const {
    reader().copyChannelSamples(firstLocation, count, out);
}
