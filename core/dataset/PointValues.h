#pragma once

#include <cstdint>
#include <memory>

class DataProblems;
class FileLock;
class GraphSlots;
class RawSamples;
class SetFile;

// A graph's value at each location as the engineer sees it: its table at the sample, a moved
// point's value, no value for a removed point or a sample never received. Reads hold the set's
// lock shared and read the point files afresh when another process has changed them. The set
// file, slots, samples and problems are the data set's and must outlive this.
class PointValues {
public:
    PointValues(const SetFile& setFile, GraphSlots& slots, const RawSamples& samples,
                const DataProblems& problems);

    // While the data set's own grouped edit holds the set exclusively, the point objects are
    // kept up to date by that edit and not reread.
    void setEditing(bool editing) { editing_ = editing; }

    // The set's shared lock for a read of the graph's points, their objects set up afresh first
    // when another process has changed the point files since they were read.
    std::unique_ptr<FileLock> reading(long graphNr);

    bool locationRemoved(long graphNr, long location);
    // Answers false for a removed location and for a sample never received.
    bool locationValue(long graphNr, long location, double& value);
    // Values of count locations from first on: see DataSet::getLocationValues.
    void locationValues(long graphNr, long first, long count, bool useRemoved, bool useMoved,
                        double* values, std::uint8_t* removed);
    // From the point files (0 for a channel graph).
    long removedCount(long graphNr) const;
    long movedCount(long graphNr) const;

private:
    const SetFile& setFile_;
    GraphSlots& slots_;
    const RawSamples& samples_;
    const DataProblems& problems_;
    bool editing_ = false;
};
