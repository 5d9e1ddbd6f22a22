#pragma once

#include <memory>
#include <vector>

#include <sys/types.h>
#include <time.h>

class MovedPoints;
class RemovedPoints;
class SetFile;

// The removed and moved points of one sub-graph as read from its point files, and what those
// files were then, to tell when another process has changed them.
struct SubGraphPoints {
    SubGraphPoints();
    ~SubGraphPoints();
    SubGraphPoints(SubGraphPoints&&) noexcept;
    SubGraphPoints& operator=(SubGraphPoints&&) noexcept;

    // Reads sub-graph eventNr's point files afresh. Throws NumberedError (FileAccess) when one
    // is there but no regular file (a FIFO or device would block every read of the graph).
    void setUp(const SetFile& setFile, long eventNr);
    // True when a point file is not as it was when the points were read.
    bool filesChanged(const SetFile& setFile, long eventNr) const;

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
