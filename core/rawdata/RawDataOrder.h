#pragma once

#include <cstdint>
#include <vector>

// How the recorder's ring memory becomes the raw data file: the file starts at the oldest sample
// kept, "PreTriggerPts" words before the trigger's ring position "ATRIG", and each ring word
// carries its 12-bit sample in bits 2..13.
namespace RawDataOrder {

constexpr long RingWords = 1048576;

// The 12-bit sample (0..4095) that a ring word carries in bits 2..13.
constexpr std::uint16_t sampleOfRingWord(std::uint16_t ringWord) {
    return static_cast<std::uint16_t>((ringWord >> 2) & 0x0FFF);
}

// Ring position (0..RingWords-1) of file word i (from 0): (atrig - preTriggerPts + i) modulo
// RingWords, always non-negative whatever the signs of the arguments.
long ringIndexOfFileWord(long atrig, long preTriggerPts, long fileWord);

// Fills fileWords[0..RingWords-1] from ring[0..RingWords-1]. The two arrays must not overlap.
void ringToFile(const std::uint16_t* ring, long atrig, long preTriggerPts,
                std::uint16_t* fileWords);
// The same over a vector of exactly RingWords words; throws NumberedError 9 ("Raw Data Order")
// for any other size.
std::vector<std::uint16_t> ringToFile(const std::vector<std::uint16_t>& ring, long atrig,
                                      long preTriggerPts);

// Time of file word i (from 0) in ms: (i - preTriggerPts) * 1000 / sampleSpeedHz; the trigger
// word lies at 0. Throws NumberedError 11 ("Raw Data Order") for a sample speed of 0.
double timeOfFileWordMs(long fileWord, long preTriggerPts, double sampleSpeedHz);

} // namespace RawDataOrder
