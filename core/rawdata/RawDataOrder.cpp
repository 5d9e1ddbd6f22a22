/*
 * Puts the recorder's ring memory into file order, starting preTriggerPts words before the
 * trigger's ring position, and gives each file word its time relative to the trigger.
 */
#include "core/rawdata/RawDataOrder.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"

#include <string>

namespace RawDataOrder {

namespace {}

long ringIndexOfFileWord(long atrig, long preTriggerPts, long fileWord) {
    // Reduce each term first so that the sum cannot overflow; % keeps the dividend's sign.
    long r = atrig % RingWords - preTriggerPts % RingWords + fileWord % RingWords;
    r %= RingWords;
    // Example: atrig 10, preTriggerPts 20, word 0 gives r = -10, which becomes RingWords - 10.
    return r < 0 ? r + RingWords : r;
}

void ringToFile(const std::uint16_t* ring, long atrig, long preTriggerPts,
                std::uint16_t* fileWords) {
    const long start = ringIndexOfFileWord(atrig, preTriggerPts, 0);
    // Two straight runs instead of a modulo per word, so that the loops vectorise.
    const long firstRun = RingWords - start;
    const std::uint16_t* src = ring + start;
    for (long i = 0; i < firstRun; ++i) {
        fileWords[i] = sampleOfRingWord(src[i]);
    }
    std::uint16_t* dst = fileWords + firstRun;
    for (long i = 0; i < start; ++i) {
        dst[i] = sampleOfRingWord(ring[i]);
    }
}

std::vector<std::uint16_t> ringToFile(const std::vector<std::uint16_t>& ring, long atrig,
                                      long preTriggerPts) {
    // The pointer overload reads and writes exactly RingWords words, so any other size is refused
    // here.
    if (static_cast<long>(ring.size()) != RingWords) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::RawDataOrder,
                            "Ring memory of " + std::to_string(ring.size()) + " words, expected " +
                                std::to_string(RingWords));
    }
    std::vector<std::uint16_t> file(static_cast<std::size_t>(RingWords));
    ringToFile(ring.data(), atrig, preTriggerPts, file.data());
    return file;
}

double timeOfFileWordMs(long fileWord, long preTriggerPts, double sampleSpeedHz) {
    if (sampleSpeedHz == 0) {
        throw NumberedError(ErrorNumber::DivisionByZero, ErrorSource::RawDataOrder,
                            "Sample speed is 0");
    }
    // Example: word 1500, 1000 pre-trigger points and 50000 Hz give 500 * 1000 / 50000 = 10 ms.
    return (static_cast<double>(fileWord) - static_cast<double>(preTriggerPts)) * 1000.0 /
           sampleSpeedHz;
}

} // namespace RawDataOrder
