#pragma once

#include <string>
#include <vector>

class DataSet;

// One straight-line region of a detonation run, as the report and the batch table show it.
// Times in the data set's time unit, distances in its distance unit, VOD in distance units per
// second.
struct FoundRegion {
    double startTime = 0, endTime = 0;
    double startDistance = 0, endDistance = 0; // the fitted line at the two ends
    double length = 0;                         // distance covered by the region
    double vod = 0, ciLow = 0, ciHigh = 0;     // VOD and its 95 % confidence interval
    double r2 = 0;
    std::string steadiness; // "steady", "accelerating" or "decaying"
};

// The regions found on one graph and the shot's verdict.
struct RegionFindings {
    std::vector<FoundRegion> regions;
    std::string verdict;       // "steady detonation", "decaying detonation" or "failed"
    std::string verdictReason; // the numbers behind the verdict
    std::string vodUnit;       // "m/s" or "ft/s"
};

namespace RegionFindingsSource {
// Finds the VOD regions of a live graph of an open data set. Throws NumberedError or
// std::runtime_error when the graph cannot be analysed.
RegionFindings find(DataSet& ds, long graphNr);

// The figure a set contributes to a series of shots: the VOD of its longest steady region.
// False when the shot failed or no region is steady.
bool steadyVod(const RegionFindings& findings, double& vod);
} // namespace RegionFindingsSource
