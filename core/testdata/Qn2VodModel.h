#pragma once

#include "core/testdata/Qn2ModelParams.h"
#include "core/testdata/Qn2RecorderValues.h"

#include <cstdint>
#include <vector>

// The part of one column segment that lies on the probe, with the times the front crosses it.
struct SegmentTruth {
    double startDistance = 0;
    double endDistance = 0;
    double startTimeMs = 0;
    double endTimeMs = 0;
    double vod = 0;
};

// A detonation consuming a resistance probe, seen by a Quenlo II. The constructor designs the
// test: the probe-supply setting, the calibration readings (with converter noise) and so the
// recorder values; samples follow from distances through the exact inverse of the Quenlo II
// distance table, so a sample's table value is the model's distance to within its rounding.
// Everything is reproducible from the parameters and the seed.
class Qn2VodModel {
public:
    static constexpr long Words = 1048576;

    // Throws NumberedError 5 ("Test Data Model") for parameters outside their ranges or a
    // circuit that cannot record the probe (a start reading beyond the converter's range).
    explicit Qn2VodModel(Qn2ModelParams params);

    const Qn2ModelParams& params() const { return params_; }
    const Qn2RecorderValues& recorder() const { return recorder_; }

    // The circuit as the stored calibration describes it (the table's own view): total
    // voltage and start probe voltage in volts, the largest distance the table can show.
    double totalVoltage() const { return vt_; }
    double startProbeVoltage() const { return vx0_; }
    double largestTableDistance() const;

    // Time of file word i (from 0), ms from the trigger.
    double timeOfWordMs(long wordIndex) const;
    // Where the detonation front is along the probe (0..probeLength).
    double frontDistanceAt(double timeMs) const;
    // What the probe reports: the front less any backward step in force, never below 0.
    double distanceAt(double timeMs) const;
    // The 12-bit reading of a distance before rounding, noise and clamping.
    double exactSampleValue(double distance) const;
    std::vector<SegmentTruth> segments() const;

    // The 1,048,576 samples (0..4095) in file order: oldest first, the trigger at word
    // preTriggerPts.
    std::vector<std::uint16_t> samples() const;
    // The recorder's ring memory holding these samples (sample in bits 2..13, the trigger at
    // ring word atrig).
    std::vector<std::uint16_t> ringWords() const;

private:
    Qn2ModelParams params_;
    Qn2RecorderValues recorder_;
    double vf_ = 0, kvs_ = 0, rp_ = 0, rsrf_ = 0;
    double vt_ = 0, vx0_ = 0;
    double scale_ = 0; // Rsrf / Ru
    double start_ = 0; // Vx0 / (Vt - Vx0)
};
