#pragma once

#include "core/vod/VodRegions.h"
#include "core/vod/VodStatistics.h"

#include <cstdint>
#include <string>
#include <vector>

class DataSet;

// The VOD statistics and regions of a graph of an open data set: its usable samples between
// two times handed to the plain estimators of vod/. Times handed in are in the data set's time
// unit (as the graph window and qn2 show them); the samples go to the estimators in ms, so VOD
// is always distance units per second even when the set rescales its time axis. Removed
// locations are left out and moved locations use their moved values, as the regression VOD
// does (the graph section's "Removed" and "Moved" counts say whether any apply).
namespace GraphVodAnalysis {

struct Samples {
    std::vector<double> timeMs;   // time of each usable location, ms from the trigger
    std::vector<double> distance; // its value (table or moved)
};

// Usable locations between the locations of the two times (in either order), inclusive.
// Throws NumberedError from the data set (9 for locations outside the data).
Samples readSamples(DataSet& ds, long graphNr, double t1, double t2);

// Statistics of the regression VOD over the same samples as the graph window's regression.
VodStatistics::RegressionStats regression(DataSet& ds, long graphNr, double t1, double t2);

// Steadiness of the VOD over those samples.
VodStatistics::Steadiness steadiness(DataSet& ds, long graphNr, double t1, double t2);

// Quantisation bound of the two-point VOD between the locations of two times: one converter
// step at each end through the graph's table at the recorded samples. Not ok when a location
// is removed or both fall on one location.
VodStatistics::TwoPointBound twoPointBound(DataSet& ds, long graphNr, double t1, double t2);

// Options for the graph: the probe's length is the table's largest distance, the unit is the
// channel's distance unit.
VodRegions::Options regionOptions(DataSet& ds, long graphNr);

// The regions of a graph between two times. Times in the result are in ms: divide by
// ds.timeMultiplier() to show them in the data set's time unit.
VodRegions::Result findRegions(DataSet& ds, long graphNr, double t1, double t2);

// One line per region for a tooltip or a copy: "6100.0 m/s ± 12.4 (95 %), 2.731 m, R² 0.99998,
// 5,231 samples, RMS 0.0012 m, steady".
std::string regionStatisticsText(const VodRegions::Region& region, const std::string& unit);

// The statistics of a regression VOD on one line, as regionStatisticsText.
std::string statisticsText(const VodStatistics::RegressionStats& s, const std::string& unit);

} // namespace GraphVodAnalysis
