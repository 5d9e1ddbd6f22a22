#pragma once

#include "core/base/FileSnapshot.h"

#include <functional>
#include <memory>
#include <vector>

class FileLock;
class GraphSections;
class GraphSlots;
class PointValues;
class SetFile;
class TimeAxis;

// Removed and moved points of sub-graphs as edits of the set: each store outside begin and end
// is an edit of its own; between them many stores are one edit under the set's exclusive lock,
// the point files put back when it fails. The parts given are the data set's and must outlive
// this.
class PointEdits {
public:
    PointEdits(SetFile& setFile, GraphSlots& slots, GraphSections& sections, PointValues& values,
               const TimeAxis& time);
    ~PointEdits();
    PointEdits(const PointEdits&) = delete;
    PointEdits& operator=(const PointEdits&) = delete;

    // See DataSet::beginPointEdits, endPointEdits and cancelPointEdits.
    void begin(long graphNr);
    void end(long graphNr);
    void cancel(long graphNr);

    // time in the data set's time unit. Throws NumberedError (SubscriptOutOfRange) for a graph
    // without points, 75 when a file cannot be written (the point files put back).
    void storeRemoved(double time, long graphNr);
    void storeMoved(long graphNr, long location, double newValue);

private:
    struct Pending {
        long graphNr = 0;
        std::unique_ptr<FileLock> lock;
        std::vector<FileSnapshot> files;
    };
    // Runs one store as an edit of its own unless grouped edits are going on.
    void asOneEdit(long graphNr, const std::function<void()>& store);

    SetFile& setFile_;
    GraphSlots& slots_;
    GraphSections& sections_;
    PointValues& values_;
    const TimeAxis& time_;
    std::unique_ptr<Pending> pending_;
};
