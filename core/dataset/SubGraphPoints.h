#pragma once

#include "core/base/SetFile.h"

#include <memory>
#include <vector>

#include <sys/types.h>
#include <time.h>

class MovedPoints;
class RemovedPoints;

// The removed and moved points of one sub-graph as read from its point files, and what those
// files were then, to tell when another process has changed them.
struct SubGraphPoints {
    // The removed-point file and the two moved-point files, in this order.
    static constexpr CustomFileKind FileKinds[] = {CustomFileKind::RemovedPoints,
                                                   CustomFileKind::MovedPointsFirst,
                                                   CustomFileKind::MovedPointsSecond};

    SubGraphPoints();
    ~SubGraphPoints();
    SubGraphPoints(SubGraphPoints&&) noexcept;
    SubGraphPoints& operator=(SubGraphPoints&&) noexcept;

    // Reads sub-graph eventNr's point files afresh. Throws NumberedError (FileAccess) when one
    // is there but no regular file (a FIFO or device would block every read of the graph).
    void setUp(const SetFile& setFile, long eventNr);
    // True when a point file is not as it was when the points were read.
    bool filesChanged(const SetFile& setFile, long eventNr) const;
    // The engineer's edit of a location: false when it is removed (asked only with
    // useRemoved); otherwise value becomes its moved value when it is moved (asked only with
    // useMoved) and stays as it is when not.
    bool applyEdits(long location, bool useRemoved, bool useMoved, double& value) const;

    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};

        bool operator==(const FileStamp& o) const;
        bool operator!=(const FileStamp& o) const { return !(*this == o); }
    };

    std::unique_ptr<RemovedPoints> removed;
    bool removedReady = false;
    std::unique_ptr<MovedPoints> moved;
    bool movedReady = false;
    std::vector<FileStamp> files; // removed, moved locations, moved values
};
