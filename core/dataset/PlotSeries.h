#pragma once

#include <vector>

class DataProblems;
class GraphSections;
class GraphSlots;
class PointValues;
class RawSamples;
class SetFile;
class TimeAxis;
namespace SeriesThinning {
struct Result;
}

// The series a graph plots: its values over a range of time, thinned to a point limit by
// min-max buckets, without removed points and with a gap for samples never received. The
// parts given are the data set's and must outlive this.
class PlotSeries {
public:
    PlotSeries(const SetFile& setFile, GraphSlots& slots, const RawSamples& samples,
               const TimeAxis& time, const DataProblems& problems, PointValues& values,
               const GraphSections& sections);

    // x and y are resized here (1-based, index 0 unused). The extremes answered are those of
    // the points written, y widened by 1E-8 each way; all 0 when there is none.
    // The whole recording, or the range the set's folder settings file gives.
    SeriesThinning::Result all(long graphNr, std::vector<double>& x, std::vector<double>& y,
                               long pointLimit);
    // Times in the data set's time unit, in either order of size.
    SeriesThinning::Result between(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                   long pointLimit, double startTime, double endTime);

private:
    SeriesThinning::Result build(long graphNr, long first, long last, long pointLimit,
                                 std::vector<double>& x, std::vector<double>& y);
    bool folderSettingsRange(double& start, double& end) const;

    const SetFile& setFile_;
    GraphSlots& slots_;
    const RawSamples& samples_;
    const TimeAxis& time_;
    const DataProblems& problems_;
    PointValues& values_;
    const GraphSections& sections_;
};
