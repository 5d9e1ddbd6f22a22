#pragma once

#include <array>

// The recorder's own values for one stored test, in the units its settings pages hold them
// (microvolts, millionths, milliohms, raw converter counts). The test-data model fills them
// consistently with its circuit; the set-file writer stores them under their keys and the
// recorder simulator encodes them into its pages. Ranges are those of the page encodings.
struct Qn2RecorderValues {
    static constexpr long RingWords = 1048576;

    // Identity and calibration.
    long serialNumber = 0; // 0..999999
    long calibDay = 1;     // 0..99
    long calibMonth = 1;   // 0..99
    long calibYear = 2000; // 0..9999
    long calibNr = 1;      // 0..99
    long vf = 0;           // offset of the probe-voltage input, microvolts, -9999..9999
    // Offset of the total-voltage input, microvolts, -999999..999999; outside -100000..100000
    // the recorder reports vf in its place (vtfAsRead).
    long vtf = 0;
    long kvs = 1000000;        // gain of the probe-voltage input, millionths, 0..99999999
    long kvt = 200000;         // gain of the total-voltage input, millionths, 0..999999
    long rp = 0;               // probe-side resistance, milliohms, 0..9999
    long rsrf = 250000;        // reference resistance, milliohms, 0..999999
    long init = 0;           // the start reading in converter millivolts, 0..9999
    std::array<long, 16> vt{}; // total-voltage readings, 14-bit counts
    std::array<long, 16> vs{}; // probe-voltage readings at the start, 14-bit counts

    // The last test.
    long measurement = 1; // 0..16777215
    long atrig = 0;       // ring position of the trigger sample, 0..RingWords-1
    long dac = 0;         // probe-supply converter setting, 0..65535
    int triggerFlags = 0; // the trigger flag byte: bit 0 external trigger, bit 1 "SDR"/"OFL"

    // Recording settings.
    int trigLevelRaw = 128;       // 0..255
    long sampleSpeedHz = 1000000; // 100000, 250000, 500000 or 1000000
    int preTriggerPercent = 25;   // 25, 50, 75 or 100
    bool breakEdge = false;       // external trigger on a break (true) or a make

    long dacLo() const { return dac & 0xFF; }
    long adcHi() const { return (dac >> 8) & 0xFF; }
    int trigSel() const { return triggerFlags & 1; }
    int sdr() const { return (triggerFlags >> 1) & 1; }
    // Trigger level in percent, rounded to nearest.
    long trigLevelPct() const;
    // Samples before the trigger: 1048576, 786432, 524287 or 262143.
    long preTriggerPts() const;
    // The hardware settings byte: pre-trigger code in bits 0-1, speed code in bits 3-4, the
    // break edge in bit 7.
    int hardwareSettingsByte() const;
    // -1 for a break edge, else 0.
    long make() const { return breakEdge ? -1 : 0; }
    long vtfAsRead() const;

    // Throws NumberedError 5 ("Test Data Model") naming the first value that its page encoding
    // cannot hold or that is not one of the recorder's choices.
    void validate() const;

    static long preTriggerPtsFor(int percent);
};
