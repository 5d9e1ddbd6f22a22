#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Graph;

// A small QN2 data set written by hand: a set file with plain calibration values and a raw
// file holding exactly the given samples, so that series and thinning can be checked by eye.
struct DataSetFixture {
    // Writes <folder>/<name>.qn2 and <name>.raw; answers the set file's path.
    static std::string write(const std::string& folder, const std::string& name,
                             const std::vector<std::uint16_t>& samples, long preTriggerPts = 0,
                             long sampleSpeedHz = 1000000);
    // <folder>/T5: n samples falling from 3000 to 1000 at 1 MHz, the trigger at location 101;
    // with sub-graph 1 "Column" from 1 to 2 ms when asked.
    static std::string writeRamp(const std::string& folder, std::size_t n, bool withSubGraph);
    // The index (from 1) of g's plotted point nearest to time t.
    static long plottedIndexNear(const Graph& g, double t);
    // Appends "[section]" with key=value lines to the set file.
    static void addSection(const std::string& setFile, const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& keys);
};
