#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class RawFileSettings;
class RawSampleReader;
class SetFile;
class TimeAxis;

// The raw data file of an open data set: its checks, its sampling and its samples.
class RawSamples {
public:
    RawSamples();
    ~RawSamples();
    RawSamples(const RawSamples&) = delete;
    RawSamples& operator=(const RawSamples&) = delete;

    // Checks the set's raw data file, sets the time axis's sampling from the set file, then
    // maps the samples and sets the axis' points per channel. Answers the file's words (all
    // channels). Throws NumberedError naming the file or key when anything cannot be used; the
    // raw file's settings block is read into rawSettings.
    long long open(const SetFile& setFile, int channels, RawFileSettings& rawSettings,
                   TimeAxis& time);
    // Tells the user why open failed.
    void reportOpeningFailure(const std::exception& e) const;
    // Unmaps the samples.
    void close();
    // Forgets the samples without unmapping (after a failed opening).
    void reset();

    bool isOpen() const { return reader_ != nullptr; }
    const std::string& fileName() const { return fileName_; }
    // Throws NumberedError (MapFileOpen) when no samples are open.
    RawSampleReader& reader() const;
    // Samples of the reader's current channel for locations first..first+count-1 (low 14 bits);
    // throws as reader().
    void copySamples(long firstLocation, long count, std::uint16_t* out) const;

private:
    long long checkedWords() const;

    std::string fileName_;
    std::unique_ptr<RawSampleReader> reader_;
};
