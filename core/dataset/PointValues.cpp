/*
 * Answers a graph's values at locations, turning raw channel samples into values through the
 * slot's table and applying removed points, moved points and never-received samples. Each read
 * calls reading first, and the lock it returns is held until the read returns. reading takes the
 * set's shared lock and rereads the point objects when another process changed their files.
 * PointEdits turns editing on for the length of its group, which stops those rereads. The count
 * methods hold the shared lock but never reread.
 */
#include "core/dataset/PointValues.h"

#include "core/base/FileLock.h"
#include "core/base/FileSystem.h"
#include "core/base/SetFile.h"
#include "core/dataset/DataProblems.h"
#include "core/dataset/GraphSlot.h"
#include "core/dataset/GraphSlots.h"
#include "core/dataset/MovedPoints.h"
#include "core/dataset/RawSamples.h"
#include "core/dataset/RemovedPoints.h"
#include "core/rawdata/RawSampleReader.h"

#include <algorithm>

PointValues::PointValues(const SetFile& setFile, GraphSlots& slots, const RawSamples& samples,
                         const DataProblems& problems)
    : setFile_(setFile), slots_(slots), samples_(samples), problems_(problems) {}

std::unique_ptr<FileLock> PointValues::reading(long graphNr) {
    // Locked before the change check, so the files cannot change between the check and the read it
    // guards.
    auto lock = std::make_unique<FileLock>(setFile_.setFileName(), FileLock::Mode::Shared);
    GraphSlot& s = slots_.slot(graphNr);
    // Our own edit holds the set exclusively and keeps the point objects up to date itself.
    if (s.points.removedReady && !editing_ && fileSystem().takesLocks(setFile_.setFileName()) &&
        s.points.filesChanged(setFile_, s.eventNr)) {
        // Another process edited the points since they were read: read them afresh, so that no
        // answer mixes the old files with the new.
        s.points.setUp(setFile_, s.eventNr);
    }
    return lock;
}

bool PointValues::locationRemoved(long graphNr, long location) {
    const auto lock = reading(graphNr);
    const SubGraphPoints& p = slots_.slot(graphNr).points;
    return p.removedReady && p.removed->pointRemoved(location);
}

bool PointValues::locationValue(long graphNr, long location, double& value) {
    const auto lock = reading(graphNr);
    const GraphSlot& s = slots_.slot(graphNr);
    const SubGraphPoints& p = s.points;
    // A never-received or removed location has no value even when it is also moved; a moved value
    // wins over the table.
    if (problems_.locationNotReceived(location) ||
        (p.removedReady && p.removed->pointRemoved(location))) {
        return false;
    }
    if (p.movedReady) {
        bool moved = false;
        double v = 0;
        p.moved->check4MovedPt(location, moved, v);
        if (moved) {
            value = v;
            return true;
        }
    }
    std::uint16_t sample = 0;
    if (samples_.isOpen()) {
        samples_.reader().setupGetInteger(s.channel);
    }
    samples_.copySamples(location, 1, &sample);
    // A sample past the table's end reads its last entry: sample 300 in a 256-entry table reads
    // entry 255.
    if (s.table.empty()) {
        value = 0;
    } else {
        value = s.table[std::min<std::size_t>(sample, s.table.size() - 1)];
    }
    return true;
}

void PointValues::locationValues(long graphNr, long first, long count, bool useRemoved,
                                 bool useMoved, double* values, std::uint8_t* removed) {
    const auto lock = reading(graphNr);
    const GraphSlot& s = slots_.slot(graphNr);
    RawSampleReader& reader = samples_.reader();
    reader.setupGetInteger(s.channel);
    useRemoved = useRemoved && s.points.removedReady;
    useMoved = useMoved && s.points.movedReady;
    const std::vector<double>& table = s.table;
    const std::size_t topIndex = table.empty() ? 0 : table.size() - 1;
    constexpr long chunk = 65536;
    // At most one chunk and at least 1 entry, so a count of 0 or less still allocates one entry
    // and the loop never runs.
    std::vector<std::uint16_t> samples(
        static_cast<std::size_t>(std::max(1L, std::min(chunk, count))));
    // values and removed must hold count entries; a count of 150000 reads chunks of 65536, 65536
    // and 18928.
    for (long done = 0; done < count; done += chunk) {
        const long n = std::min(chunk, count - done);
        reader.copyChannelSamples(first + done, n, samples.data());
        for (long i = 0; i < n; ++i) {
            const long k = done + i;
            values[k] = table.empty() ? 0.0 : table[std::min<std::size_t>(samples[i], topIndex)];
            removed[k] = 0;
        }
        if (useRemoved || useMoved) {
            for (long i = 0; i < n; ++i) {
                const long k = done + i;
                // A location that applyEdits drops is flagged removed, with value 0.
                if (!s.points.applyEdits(first + k, useRemoved, useMoved, values[k])) {
                    removed[k] = 1;
                    values[k] = 0;
                }
            }
        }
        // Flagged whatever useRemoved says, clipped to this chunk: first 10, done 0, n 100 and a
        // run 50..500 flag indices 40 to 99.
        for (const MissingSamples::Run& r : problems_.notReceived()) {
            const long from = std::max(first + done, r.first),
                       to = std::min(first + done + n - 1, r.last);
            for (long loc = from; loc <= to; ++loc) {
                removed[loc - first] = 1;
                values[loc - first] = 0;
            }
        }
    }
}

long PointValues::removedCount(long graphNr) const {
    // The count is read under the shared lock, without the reread that reading does.
    const FileLock reading(setFile_.setFileName(), FileLock::Mode::Shared);
    const SubGraphPoints& p = slots_.slot(graphNr).points;
    return p.removedReady ? p.removed->count() : 0;
}

long PointValues::movedCount(long graphNr) const {
    const FileLock reading(setFile_.setFileName(), FileLock::Mode::Shared);
    const SubGraphPoints& p = slots_.slot(graphNr).points;
    return p.movedReady ? p.moved->count() : 0;
}
