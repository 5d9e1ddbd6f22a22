/*
 * Checks the recorder values of a stored test and derives the page and byte values built from
 * them. validate range-checks each field against its page encoding in a fixed order and throws a
 * NumberedError for the first one out of range. The derived getters translate the percent and
 * hertz settings into HardwareByte codes and throw the same error when a value is not one of the
 * recorder's choices.
 */
#include "core/testdata/Qn2RecorderValues.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "core/recorderformat/HardwareByte.h"

#include <cmath>
#include <string>

namespace {

// Bounds are inclusive. The message names the field, both bounds and the value, e.g. "DAC must lie
// between 0 and 65535, not 70000".
void checkRange(const char* name, long value, long lo, long hi) {
    if (value < lo || value > hi) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::TestDataModel,
                            std::string(name) + " must lie between " + std::to_string(lo) +
                                " and " + std::to_string(hi) + ", not " + std::to_string(value));
    }
}

int preTriggerCode(int percent) {
    const int code = HardwareByte::preTrigCodeOfPercent(percent);
    // HardwareByte signals a percent it has no code for with a negative code.
    if (code < 0) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::TestDataModel,
                            "Pre-trigger share must be 25, 50, 75 or 100 %, not " +
                                std::to_string(percent));
    }
    return code;
}

int sampleSpeedCode(long hz) {
    const int code = HardwareByte::speedCodeOfHz(hz);
    if (code < 0) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::TestDataModel,
                            "Sample speed must be 100000, 250000, 500000 or 1000000 Hz, not " +
                                std::to_string(hz));
    }
    return code;
}

} // namespace

long Qn2RecorderValues::trigLevelPct() const {
    // Rounded to nearest: 128 gives 50.2, so 50; 255 gives 100.
    return std::lround(trigLevelRaw * 100.0 / 255.0);
}

long Qn2RecorderValues::preTriggerPtsFor(int percent) {
    return HardwareByte::preTriggerPts(preTriggerCode(percent));
}

long Qn2RecorderValues::preTriggerPts() const {
    return preTriggerPtsFor(preTriggerPercent);
}

int Qn2RecorderValues::hardwareSettingsByte() const {
    // Adds the pre-trigger and speed codes and 128 for a break edge. Either lookup throws for a
    // value the recorder does not offer.
    return preTriggerCode(preTriggerPercent) + sampleSpeedCode(sampleSpeedHz) +
           (breakEdge ? 128 : 0);
}

long Qn2RecorderValues::vtfAsRead() const {
    // Outside ±100000 the reported value is vf: vtf 150000 reads back as vf.
    return (vtf > 100000 || vtf < -100000) ? vf : vtf;
}

void Qn2RecorderValues::validate() const {
    checkRange("Serial number", serialNumber, 0, 999999);
    checkRange("Calibration day", calibDay, 0, 99);
    checkRange("Calibration month", calibMonth, 0, 99);
    checkRange("Calibration year", calibYear, 0, 9999);
    checkRange("Calibration number", calibNr, 0, 99);
    checkRange("VF", vf, -9999, 9999);
    checkRange("VTF", vtf, -999999, 999999);
    checkRange("KVS", kvs, 0, 99999999);
    checkRange("KVT", kvt, 0, 999999);
    checkRange("RP", rp, 0, 9999);
    checkRange("RSRF", rsrf, 0, 999999);
    checkRange("VSinit", init, 0, 9999);
    for (int i = 0; i < 16; ++i) {
        // Each of the 16 readings must fit 14 bits, 0..16383.
        checkRange(("VT" + std::to_string(i)).c_str(), vt[static_cast<std::size_t>(i)], 0, 16383);
        checkRange(("VS" + std::to_string(i)).c_str(), vs[static_cast<std::size_t>(i)], 0, 16383);
    }
    checkRange("Measurement", measurement, 0, 16777215);
    // ATRIG must index a word of the 1,048,576-word ring.
    checkRange("ATRIG", atrig, 0, RingWords - 1);
    checkRange("DAC", dac, 0, 65535);
    checkRange("Trigger flags", triggerFlags, 0, 255);
    checkRange("Trigger level", trigLevelRaw, 0, 255);
    // Called only for its throw; the byte is discarded.
    hardwareSettingsByte(); // throws for a speed or share the recorder does not offer
}
