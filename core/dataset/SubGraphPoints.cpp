/*
 * Loads a sub-graph's removed and moved points and keeps a stamp of each point file, so a later
 * call can tell whether another process has changed them. setUp must run before applyEdits, which
 * dereferences both point objects. filesChanged takes fresh stamps and compares them with those
 * kept by setUp.
 */
#include "core/dataset/SubGraphPoints.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/SetFile.h"
#include "core/dataset/MovedPoints.h"
#include "core/dataset/RemovedPoints.h"

#include <sys/stat.h>

namespace {

// The removed-point file and the two moved-point files of sub-graph eventNr, as they are now.
std::vector<SubGraphPoints::FileStamp> pointFileStamps(const SetFile& setFile, long eventNr) {
    // One stamp per kind, in FileKinds order. A file that cannot be statted keeps the default
    // stamp with exists false, so a missing file that later appears counts as a change.
    std::vector<SubGraphPoints::FileStamp> stamps;
    for (const auto kind : SubGraphPoints::FileKinds) {
        SubGraphPoints::FileStamp f;
        struct stat st {};
        if (fileSystem().status(setFile.customFileName(kind, static_cast<int>(eventNr)), st)) {
            f = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        }
        stamps.push_back(f);
    }
    return stamps;
}

} // namespace

// Defined here, where MovedPoints and RemovedPoints are complete types, as the unique_ptr members
// need.
SubGraphPoints::SubGraphPoints() = default;
SubGraphPoints::~SubGraphPoints() = default;
SubGraphPoints::SubGraphPoints(SubGraphPoints&&) noexcept = default;
SubGraphPoints& SubGraphPoints::operator=(SubGraphPoints&&) noexcept = default;

// Device and inode catch a file replaced by rename even when its size and time match. The time is
// compared field by field because timespec has no ==.
bool SubGraphPoints::FileStamp::operator==(const FileStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

void SubGraphPoints::setUp(const SetFile& setFile, long eventNr) {
    // All three files are checked before any points are loaded.
    for (const auto kind : SubGraphPoints::FileKinds) {
        const std::string problem =
            Paths::notRegularProblem(setFile.customFileName(kind, static_cast<int>(eventNr)));
        if (!problem.empty()) {
            throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet, problem);
        }
    }
    const int event = static_cast<int>(eventNr);
    moved = std::make_unique<MovedPoints>();
    moved->setUp(setFile.customFileName(CustomFileKind::MovedPointsFirst, event),
                 setFile.customFileName(CustomFileKind::MovedPointsSecond, event));
    movedReady = true;
    removed = std::make_unique<RemovedPoints>();
    removed->setUp(setFile.customFileName(CustomFileKind::RemovedPoints, event));
    removedReady = true;
    files = pointFileStamps(setFile, eventNr);
}

bool SubGraphPoints::filesChanged(const SetFile& setFile, long eventNr) const {
    return pointFileStamps(setFile, eventNr) != files;
}

bool SubGraphPoints::applyEdits(long location, bool useRemoved, bool useMoved,
                                double& value) const {
    // A removed point is dropped before its moved value is looked at.
    if (useRemoved && removed->pointRemoved(location)) {
        return false;
    }
    if (useMoved) {
        bool isMoved = false;
        double movedValue = 0;
        moved->check4MovedPt(location, isMoved, movedValue);
        if (isMoved) {
            value = movedValue;
        }
    }
    return true;
}
