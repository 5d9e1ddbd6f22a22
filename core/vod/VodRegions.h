#pragma once

#include "core/vod/VodStatistics.h"

#include <cstddef>
#include <string>
#include <vector>

// Automatic VOD regions of a distance-over-time trace: where the detonation starts on the probe
// and where it ends, the straight-line regions in between with their breakpoints, and the
// shot's verdict.
//
// Times in ms (hand a rescaled set's times over in ms), distances in the channel's unit, VOD in
// distance units per s. Indices are 0-based positions in the arrays handed in.
//
// How: isolated spikes (up to three samples off their neighbours' median) are left out; the
// span between the baseline and the final level, with a margin of each, is split into straight
// lines exactly at full resolution by optimal partitioning with PELT pruning (least-squares
// line cost from prefix sums, O(1) per segment, penalty a multiple of the noise variance times
// log n); neighbouring lines of one VOD (a backward step of the probe between them, or a split
// the noise made) are joined into one region with a common slope and an offset per piece.
namespace VodRegions {

struct Options {
    // The probe's length in distance units (the table's largest distance); 0: unknown, and a
    // flat end is then not judged as short of the probe's end.
    double probeLength = 0;
    // Distance of one converter step where the probe is being consumed; 0: estimated.
    double converterStep = 0;
    // Penalty per segment as a multiple of noise variance × ln(samples in the span).
    double penaltyFactor = 5;
    // Neighbouring lines whose VODs differ by less than this share are one region.
    double joinTolerance = 0.015;
    // Share of the peak VOD by which the last region must fall short to call the shot decaying.
    double decayShare = 0.05;
    // Distance unit for the verdict's sentence ("m", "ft"); may be empty.
    std::string distanceUnit;
};

enum class EndKind {
    ProbeConsumed, // flat at the probe's length
    OpenCircuit,   // the reading fell back to about where it started
    FlatLine,      // stopped short of the probe's end
    RangeEnd       // still running at the end of the samples handed in
};

// "probe consumed", "open circuit", "flat line", "end of range".
const char* endKindText(EndKind k);

struct Region {
    std::size_t first = 0; // first and last sample of the region
    std::size_t last = 0;
    double startMs = 0; // where the region's line meets its neighbour's (or its first sample)
    double endMs = 0;
    double startDistance = 0; // the region's line at startMs and endMs
    double endDistance = 0;
    double length = 0;                    // endDistance − startDistance
    int backwardSteps = 0;                // offsets between pieces joined into this region
    VodStatistics::RegressionStats stats; // on the region's samples, step offsets taken out
    VodStatistics::Steadiness steadiness;
};

struct Detonation {
    bool found = false;
    double startMs = 0; // where the detonation front reaches the probe (or range start)
    double endMs = 0;
    double startDistance = 0;
    double endDistance = 0; // distance reached
    EndKind end = EndKind::RangeEnd;
};

enum class ShotVerdict { SteadyDetonation, DecayingDetonation, Failed };

// "steady detonation", "decaying detonation", "failed".
const char* verdictText(ShotVerdict v);

struct Verdict {
    ShotVerdict kind = ShotVerdict::Failed;
    std::string reason;       // the numbers behind it, one sentence
    double peakVod = 0;       // highest region VOD
    double lastVod = 0;       // VOD of the last region
    double changePercent = 0; // (lastVod − peakVod) / peakVod × 100
    double distanceReached = 0;
    double probeLength = 0; // as handed in (0: unknown)
};

struct Result {
    Detonation detonation;
    std::vector<Region> regions;
    std::vector<double> breakpointsMs; // between neighbouring regions (regions.size() − 1)
    Verdict verdict;
    long spikes = 0;  // samples left out as spikes
    double noise = 0; // noise standard deviation the penalty was set from
};

// Never throws for any input; an empty or flat trace gives no detonation and "failed".
Result findRegions(const double* timeMs, const double* distance, std::size_t n,
                   const Options& options = {});

} // namespace VodRegions
