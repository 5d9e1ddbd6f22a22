#pragma once

#include "core/recorderformat/SettingsPageCodec.h"

#include <array>
#include <cstdint>
#include <limits>

// What a simulated recorder is made from: its settings pages, the shot it records and the setup
// it records it with. Shared by the simulator and the image it records (RecorderImage).
namespace RecorderSimulator {

using Page = std::array<std::uint8_t, SettingsPageCodec::PageBytes>;
using Pages = std::array<Page, SettingsPageCodec::NrPages>;

// The physical test the recorder records (parameters of the test-data model). Lengths in metres,
// speeds in metres per second.
struct Shot {
    // Detonation velocity of the charge along the probe.
    double vodMetresPerSecond = 6100.0;
    double probeLengthMetres = 6.0;
    double unitResistanceOhmsPerMetre = 10.8;
    // An optional booster at the probe's start, detonating at its own speed (0 = none).
    double boosterLengthMetres = 0.0;
    double boosterVodMetresPerSecond = 5200.0;
    // Arrival of the detonation front at the probe's start, ms after the trigger; NaN = chosen
    // to suit the pre-trigger share (RecorderImage::automaticArrivalMs).
    double arrivalMs = std::numeric_limits<double>::quiet_NaN();
    // Converter noise, standard deviation in 12-bit steps.
    double noiseLsb = 0.7;
    std::uint32_t seed = 1;
};

// Everything a folder is made from.
struct Setup {
    Shot shot;
    long sampleSpeedHz = 1000000; // 100000, 250000, 500000 or 1000000
    long preTriggerPercent = 25;  // 25, 50, 75 or 100
    bool breakEdge = true;        // external trigger edge
    int triggerFlags = 1;         // the trigger byte of the last test (bit 0: external)
    int triggerLevelRaw = 128;
    // Ring position of the trigger; -1 = drawn from the seed.
    long atrig = -1;
    long serialNumber = 204117;
    long measurement = 1;
    int failDownloadAtPercent = -1;
    // Deliberate duration of a download, ms (a real transfer takes about two seconds).
    int transferMilliseconds = 0;
};

} // namespace RecorderSimulator
