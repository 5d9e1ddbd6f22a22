/*
 * Collects the reasons a data set's figures cannot be taken as they stand, as one line of text
 * each in texts_, along with the runs of never-received samples and a flag for an impossible
 * calibration. The opening calls clear first, then readNotReceived once the raw file and time axis
 * are known, then checkUnitResistance and checkCalibration; the lookups (locationNotReceived,
 * notReceivedBetween, dataNote) read the runs afterwards. Every check appends to texts_, so
 * without clear a second opening would repeat the first one's lines.
 */
#include "core/dataset/DataProblems.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "core/base/SetFile.h"
#include "core/base/SettingsValues.h"
#include "core/dataset/TimeAxis.h"
#include "core/rawdata/RawFileSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

// Resets all three members, so a data set that is opened again starts with no runs, no texts and a
// calibration taken as possible.
void DataProblems::clear() {
    notReceived_.clear();
    texts_.clear();
    calibrationImpossible_ = false;
}

void DataProblems::readNotReceived(const SetFile& setFile, const std::string& rawFile,
                                   long long words, const TimeAxis& time) {
    const std::string& setFilePath = setFile.setFileName();
    std::string text;
    bool found = false;
    SettingsValues::getIniStrCheckFound(setFilePath, "settings", MissingSamples::Key, text, found);
    // A key that is absent leaves notReceived_ empty and adds no text; only a key that is present
    // but cannot be parsed against time.points() is reported.
    if (found && !MissingSamples::parse(text, time.points(), notReceived_)) {
        texts_.push_back("\"" + std::string(MissingSamples::Key) + "\" of section [settings] of " +
                         setFilePath + " cannot be read (\"" + text +
                         "\"): which samples of this test were never received is not known.");
    }
    // Runs after the parse, so whatever runs were read are described in one further line with
    // their times.
    if (const std::string problem = notReceivedProblem(time); !problem.empty()) {
        texts_.push_back(problem);
    }
    const long declared = setFile.mainLongWithDefault("NumPtsDownloaded", 0);
    // A missing "NumPtsDownloaded" defaults to 0, which turns this check off; a file holding as
    // many words as declared, or more, is not reported.
    if (declared > 0 && words < declared) {
        texts_.push_back("The raw data file " + rawFile + " holds " + std::to_string(words) +
                         " samples, but the set file says " + std::to_string(declared) +
                         " were downloaded (\"NumPtsDownloaded\"): the rest of the test "
                         "is missing.");
    }
}

std::string DataProblems::notReceivedProblem(const TimeAxis& time) const {
    // An empty string tells the caller to add no text.
    if (notReceived_.empty()) {
        return {};
    }
    const auto timeText = [&time](long location) {
        char buf[64];
        // Each run's ends are given in the time axis's own unit, which may be rescaled, with six
        // significant digits.
        std::snprintf(buf, sizeof buf, "%.6g", time.timeOfLocation(location));
        return std::string(buf) + " " + time.units();
    };
    std::string where;
    for (const MissingSamples::Run& r : notReceived_) {
        where += (where.empty() ? "" : " and ") + timeText(r.first) + " to " + timeText(r.last);
    }
    return std::to_string(MissingSamples::count(notReceived_)) + " of the " +
           std::to_string(time.points()) +
           " samples of this test were never received from the recorder (the download broke "
           "off), at " +
           where + "; they are left out of the graphs, their analysis and exports.";
}

std::string DataProblems::dataNote() const {
    return notReceived_.empty()
               ? std::string()
               : std::to_string(MissingSamples::count(notReceived_)) + " samples never received";
}

// Walks runs that are in ascending order and stops at the first run starting after the location:
// with runs 5..9 and 20..22, location 12 passes the first run and is answered false at the second
// without looking further.
bool DataProblems::locationNotReceived(long location) const {
    for (const MissingSamples::Run& r : notReceived_) {
        if (location < r.first) {
            return false;
        }
        if (location <= r.last) {
            return true;
        }
    }
    return false;
}

long DataProblems::notReceivedBetween(long first, long last) const {
    long n = 0;
    for (const MissingSamples::Run& r : notReceived_) {
        // Clips each run to first..last and adds what is left: with runs 5..9 and 20..22, first 8
        // and last 21 give 2 (8..9) plus 2 (20..21), so 4.
        const long from = std::max(first, r.first), to = std::min(last, r.last);
        n += to >= from ? to - from + 1 : 0;
    }
    return n;
}

void DataProblems::checkCalibration(const SetFile& setFile,
                                    const std::function<double()>& unitResistance) {
    // Only the Quenlo II's values are known: the ranges its settings pages can hold, its 14-bit
    // readings, and the unit resistances the retrieval window takes.
    std::string extension = setFile.fileExtension();
    for (char& ch : extension) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    // The extension is lowered first so "QN2" and "qn2" are both checked; any other recorder's set
    // is returned from unchecked.
    if (extension != "qn2") {
        return;
    }
    struct Limit {
        std::string key;
        long low, high;
        const char* what;
    };
    std::vector<Limit> limits = {
        {"RP", 0, 16665, "the recorder stores 0 to 16665"},
        {"RSRF", 1, 1666665, "the recorder stores 1 to 1666665"},
        {"VF", -16665, 16665, "the recorder stores -16665 to 16665"},
        {"KVS", 1, 166666665, "the recorder stores 1 to 166666665"},
        {"KVT", 1, 1666665, "the recorder stores 1 to 1666665"},
    };
    // Adds the 32 keys VT0..VT15 and VS0..VS15, each a 14-bit reading, to the five fixed limits.
    for (int i = 0; i <= 15; ++i) {
        for (const char* series : {"VT", "VS"}) {
            limits.push_back({series + std::to_string(i), 0, 16383, "a reading is 0 to 16383"});
        }
    }
    std::string found;
    for (const Limit& l : limits) {
        // A key missing from channel 1 comes back as this sentinel and is skipped, so only values
        // that are present are judged.
        constexpr long absent = std::numeric_limits<long>::min();
        const long v = setFile.channelLongWithDefault(1, l.key, absent);
        if (v != absent && (v < l.low || v > l.high)) {
            found += (found.empty() ? "" : "; ") + ("\"" + l.key + "\" is " + std::to_string(v)) +
                     " (" + l.what + ")";
        }
    }
    try {
        const double unitRes = unitResistance();
        // Written as a negated range test so a NaN unit resistance is reported as well.
        if (!(unitRes >= 0.8 && unitRes <= 1800)) {
            found += (found.empty() ? "" : "; ") +
                     ("\"Unit resistance\" is " +
                      SettingsValues::getIniStr(setFile.setFileName(), SetFile::channelSection(1),
                                                "Unit resistance", "")) +
                     " (a probe has 0.8 to 1800 ohms per unit length)";
        }
    } catch (const std::exception&) {
        // The conversion has reported an unreadable unit resistance already.
    }
    if (!found.empty()) {
        // Every value out of range is joined into one line, so one text covers all of them.
        calibrationImpossible_ = true;
        texts_.push_back("The calibration of " + setFile.setFileName() +
                         " is not one the recorder and its probe can have: " + found +
                         " in section [Channel1]; VODs from this data set cannot be "
                         "trusted.");
    }
}

void DataProblems::checkUnitResistance(const SetFile& setFile, const RawFileSettings& rawSettings) {
    // Zero, a negative or a value that is no number gives VODs that mean nothing.
    double unitRes = 0;
    bool found = false;
    bool embedded = false;
    // A unit resistance held in the raw file's settings takes precedence; only without it is
    // channel 1's "Unit resistance" read from the set file.
    rawSettings.plmUnitResPerMetre(embedded, unitRes);
    std::string text = embedded ? std::to_string(unitRes) : std::string();
    if (!embedded) {
        SettingsValues::getIniStrCheckFound(setFile.setFileName(), SetFile::channelSection(1),
                                            "Unit resistance", text, found);
        if (!found) {
            return; // the conversion reports a missing value itself
        }
        SettingsValues::parseDoubleCheckFound(text, unitRes, found);
    }
    // Covers a text that cannot be parsed, infinity, NaN, zero and negative values, and quotes the
    // text as it was found.
    if (!(std::isfinite(unitRes) && unitRes > 0)) {
        throw NumberedError(ErrorNumber::InvalidNumber, ErrorSource::SetFile,
                            "\"Unit resistance\" of section [Channel1] is \"" + text + "\" in " +
                                setFile.setFileName() + "; it must be a number above 0");
    }
}
