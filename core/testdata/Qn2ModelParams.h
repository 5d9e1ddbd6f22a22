#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Lengths are in the length unit of the unit resistance (metres or feet), speeds in that unit
// per second, times in ms from the trigger (negative: before it).

// A stretch of the explosive column along the probe, from the probe's start.
struct ColumnSegment {
    double length = 0; // > 0
    double vod = 0;    // > 0
};

// The probe reading falls back by `length` from timeMs for durationMs (0 or less: for the
// rest of the record), as when a short across the consumed probe opens again.
struct BackwardStep {
    double timeMs = 0;
    double length = 0;
    double durationMs = 0;
};

// One file word replaced by a sample value (0..4095).
struct Spike {
    long wordIndex = 0;
    int sampleValue = 0;
};

// The simulated recorder: its factory calibration and probe supply. The defaults describe a
// plausible unit: a 250-ohm reference resistor measured as 249.87 ohms, a 0.2 divider on the
// supply reading, a probe-voltage input of gain 0.9986 with a -1.83 mV offset, 1.38 ohms of
// protection resistance in the probe line, and a 24 V probe supply set by a 12-bit DAC.
struct Qn2CircuitDesign {
    long serialNumber = 104217;
    long calibDay = 14;
    long calibMonth = 3;
    long calibYear = 2023;
    long calibNr = 2;
    long vf = -1830;                    // microvolts
    long vtf = 2470;                    // microvolts
    long kvs = 998615;                  // millionths
    long kvt = 201347;                  // millionths
    long rp = 1380;                     // milliohms
    long rsrf = 249870;                 // milliohms
    double supplyVoltsAtFullDac = 24.0; // probe supply at DAC 4095, volts
    // 12-bit reading the supply is set for at the start of the test (about 90 % of full scale).
    int startReadingTarget = 3700;
    long dac = 0; // 0: chosen for startReadingTarget; else used as it stands (1..4095)
};

struct Qn2ModelParams {
    double unitResistance = 10.8; // ohms per length unit, > 0
    bool metres = true;           // false: feet
    double probeLength = 6.0;     // > 0
    // The column from the probe's start: a booster, then the charge. Where the column is
    // shorter than the probe the rest of the probe is never consumed; the probe's end stops
    // the reading at probeLength.
    std::vector<ColumnSegment> column{{0.5, 5200.0}, {5.5, 6100.0}};
    double startTimeMs = 1.0; // detonation front at the probe's start

    long sampleSpeedHz = 1000000; // 100000, 250000, 500000 or 1000000
    int preTriggerPercent = 25;   // 25, 50, 75 or 100
    long atrig = 412871;          // ring position of the trigger, 0..1048575

    double noiseLsb = 0.7; // converter noise, standard deviation in 12-bit steps, 0..100
    std::uint32_t seed = 1;
    std::vector<Spike> spikes;
    std::vector<BackwardStep> backwardSteps;

    long measurement = 37;
    std::string comment;        // line breaks as "\n" or "\r\n"
    std::string dateDownloaded; // "02:15 PM on 03 Mar 2010"; empty: the current time
    // The "Unit resistance" text as the user typed it ("10,8" is fine); it must read back as
    // unitResistance. Empty: the shortest text that does.
    std::string unitResistanceText;
    int triggerFlags = 1; // external trigger
    int trigLevelRaw = 128;
    bool breakEdge = false;

    Qn2CircuitDesign circuit;
};
