/*
 * Groups stores of removed and moved points for one sub-graph into edits of the set. begin locks
 * the set, rereads the point objects and snapshots each point file. Stores then change the files
 * through those objects; end writes the counters the files give, and cancel puts the snapshots
 * back. Only one group is pending at a time, whatever its graph, and PointValues is told while it
 * lasts. A store made outside a group runs as a group of its own.
 */
#include "core/dataset/PointEdits.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileLock.h"
#include "core/base/IniFile.h"
#include "core/base/NumberedError.h"
#include "core/base/SetFile.h"
#include "core/dataset/GraphSections.h"
#include "core/dataset/GraphSlot.h"
#include "core/dataset/GraphSlots.h"
#include "core/dataset/MovedPoints.h"
#include "core/dataset/PointValues.h"
#include "core/dataset/RemovedPoints.h"
#include "core/dataset/TimeAxis.h"

#include <utility>

PointEdits::PointEdits(SetFile& setFile, GraphSlots& slots, GraphSections& sections,
                       PointValues& values, const TimeAxis& time)
    : setFile_(setFile), slots_(slots), sections_(sections), values_(values), time_(time) {}

PointEdits::~PointEdits() = default;

void PointEdits::begin(long graphNr) {
    GraphSlot& s = slots_.slot(graphNr);
    // Both point objects must be ready, which the error message ties to sub-graphs.
    if (!s.points.movedReady || !s.points.removedReady) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "Points can only be edited in sub-graphs");
    }
    if (pending_) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::DataSet,
                            "Point edits of graph " + std::to_string(pending_->graphNr) +
                                " are still going on");
    }
    const std::string& setFilePath = setFile_.setFileName();
    // Asked before the lock, so that a read-only set is left without even a lock file.
    if (!IniFile::isWritable(setFilePath)) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet,
                            "The set file " + setFilePath +
                                " cannot be written (read-only); no point was changed");
    }
    auto p = std::make_unique<Pending>();
    p->graphNr = graphNr;
    // p becomes pending_ only after the lock, the reread and the snapshots succeed, so a throw
    // here leaves nothing pending.
    p->lock = std::make_unique<FileLock>(setFilePath);
    // Another process may have changed the point files while we waited for the lock.
    s.points.setUp(setFile_, s.eventNr);
    for (const auto kind : SubGraphPoints::FileKinds) {
        // The snapshots are taken after the reread and under the lock, so cancel returns to the
        // state this edit began from.
        p->files.emplace_back(setFile_.customFileName(kind, static_cast<int>(s.eventNr)));
    }
    pending_ = std::move(p);
    values_.setEditing(true);
}

void PointEdits::cancel(long graphNr) {
    if (!pending_ || pending_->graphNr != graphNr) {
        return;
    }
    for (const FileSnapshot& f : pending_->files) {
        f.restore();
    }
    pending_.reset();
    values_.setEditing(false);
    GraphSlot& s = slots_.slot(graphNr);
    // Rereads the objects from the restored files, so no cached page keeps a cancelled change.
    s.points.setUp(setFile_, s.eventNr);
}

void PointEdits::end(long graphNr) {
    if (!pending_ || pending_->graphNr != graphNr) {
        return;
    }
    const GraphSlot& s = slots_.slot(graphNr);
    // The point files are the truth: the counters are written as they count, which also
    // mends a counter left behind by an edit that was killed.
    bool written = true;
    for (const auto& [key, count] :
         {std::pair<const char*, long>{"Removed", s.points.removed->count()},
          {"Moved", s.points.moved->count()}}) {
        // Only a differing counter is written: 5 removed points in the files against a stored 4
        // writes "5". After a failed write, the && skips the remaining writes.
        if (sections_.getGraphIniValDefault(graphNr, key, 0) != count) {
            written = written && setFile_.writeStrInCurSet(s.section, key, std::to_string(count));
        }
    }
    if (!written) {
        // Restores the point files before the error is thrown.
        cancel(graphNr);
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet,
                            "The set file " + setFile_.setFileName() +
                                " could not be written; the points were left as they were");
    }
    pending_.reset();
    values_.setEditing(false);
}

void PointEdits::asOneEdit(long graphNr, const std::function<void()>& store) {
    if (pending_) {
        // Inside a group the store just joins it, and the counters wait for the group's end.
        store();
        return;
    }
    begin(graphNr);
    try {
        store();
        end(graphNr);
    } catch (const std::exception&) {
        // If end threw, it has already cancelled, so this cancel finds nothing pending.
        cancel(graphNr);
        throw;
    }
}

void PointEdits::storeRemoved(double time, long graphNr) {
    GraphSlot& s = slots_.slot(graphNr);
    // Checked before asOneEdit, so this graph throws without locking the set.
    if (!s.points.removedReady) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "Points can only be removed from sub-graphs");
    }
    const long location = time_.locationOfTime(time);
    asOneEdit(graphNr, [&] {
        // Repeating a removal adds nothing.
        if (!s.points.removed->pointRemoved(location)) {
            s.points.removed->storeRemovedPtInSortedFile(location);
        }
    });
}

void PointEdits::storeMoved(long graphNr, long location, double newValue) {
    GraphSlot& s = slots_.slot(graphNr);
    if (!s.points.movedReady) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "Points can only be moved in sub-graphs");
    }
    asOneEdit(graphNr, [&] {
        bool alreadyMoved = false;
        s.points.moved->storeMovedPtInFile(location, newValue, alreadyMoved);
    });
}
