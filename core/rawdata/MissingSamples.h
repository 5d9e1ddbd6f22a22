#pragma once

#include <string>
#include <vector>

// Samples of a raw data file that were never received from the recorder, because the download
// broke off. The file holds zeros in their place; the set file names them under Key as runs of
// 1-based sample numbers, "first-last" joined by commas in increasing order
// ("1-240075,659506-1048576"). Readers that do not know the key see the zeros.
namespace MissingSamples {

constexpr const char* Key = "PtsNotReceived"; // section "settings"

struct Run {
    long first = 0; // 1-based, inclusive
    long last = 0;
};

// The samples of the file (1..RingWords) that come from ring words ringReceived..RingWords-1:
// none, one run, or two when they wrap round the end of the file. ringReceived is clamped to
// 0..RingWords; atrig and preTriggerPts order the ring into the file as RawDataOrder does.
std::vector<Run> runsNotReceived(long atrig, long preTriggerPts, long ringReceived);

// The key's value for runs; empty for none.
std::string text(const std::vector<Run>& runs);

// Reads the key's value into runs, those beyond sample `samples` cut off. False, with runs
// empty, for a text that is not runs in increasing order from 1 (an empty text is no runs).
bool parse(const std::string& text, long samples, std::vector<Run>& runs);

// How many samples the runs hold.
long count(const std::vector<Run>& runs);

} // namespace MissingSamples
