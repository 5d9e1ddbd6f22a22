#pragma once

#include "core/rawdata/MissingSamples.h"

#include <functional>
#include <string>
#include <vector>

class RawFileSettings;
class SetFile;
class TimeAxis;

// Why a data set's figures cannot be taken as they stand: samples a broken download never
// received, a raw data file shorter than the set file says, a calibration the recorder or its
// probe cannot have. One line of text each, shown when the set opens.
class DataProblems {
public:
    void clear();

    // Reads which samples were never received (the set file's MissingSamples key, within
    // time.points() per channel) and compares the raw file's words with "NumPtsDownloaded".
    void readNotReceived(const SetFile& setFile, const std::string& rawFile, long long words,
                         const TimeAxis& time);
    // Only the Quenlo II's values are checked. unitResistance answers channel 1's unit
    // resistance in ohms per length unit, or throws when it cannot be read.
    void checkCalibration(const SetFile& setFile, const std::function<double()>& unitResistance);
    // Throws NumberedError (InvalidNumber) when channel 1's unit resistance is zero, negative
    // or no number; a missing one is left to the conversion to report.
    static void checkUnitResistance(const SetFile& setFile, const RawFileSettings& rawSettings);

    // Runs of 1-based locations, in order.
    const std::vector<MissingSamples::Run>& notReceived() const { return notReceived_; }
    bool locationNotReceived(long location) const;
    // Samples never received between two locations (inclusive).
    long notReceivedBetween(long first, long last) const;
    const std::vector<std::string>& texts() const { return texts_; }
    bool calibrationImpossible() const { return calibrationImpossible_; }
    // "629146 samples never received"; empty for none.
    std::string dataNote() const;

private:
    std::string notReceivedProblem(const TimeAxis& time) const;

    std::vector<MissingSamples::Run> notReceived_;
    std::vector<std::string> texts_;
    bool calibrationImpossible_ = false;
};
