#pragma once

#include <array>
#include <cstdint>
#include <string>

// The removed points of one sub-graph, kept in its removed-point file: a flat sequence of
// signed 32-bit little-endian locations (1-based sample numbers within the channel) in
// ascending order, without header or duplicates. The file is read in blocks of 8,192 bytes
// (2,048 locations); past the end of the file a block reads as 0, and 0 marks an empty entry.
// The loaded block stays in memory, so questions asked in ascending location order (as the
// plot series ask them) read each block once.
//
// A damaged file never crashes a lookup: a trailing partial record is ignored, and entries
// out of order, negative or 0 only make lookups miss points.
class RemovedPoints {
public:
    static constexpr int BlockBytes = 8192;
    static constexpr int LocationsPerBlock = BlockBytes / 4;

    // Remembers the file name and loads block 1. A missing file means no removed points.
    void setUp(const std::string& fileName);

    // True when the location is in the file. Locations below 1 are never removed.
    bool pointRemoved(long location);

    // Inserts the location in ascending order (the file is created when missing) and reloads
    // the state. A location already in the file leaves the file as it is. The file is replaced
    // as a whole (temporary file in the same folder, then rename), so a failure leaves the old
    // file intact; a trailing partial record of a damaged file is dropped. Throws NumberedError
    // (source "Removed Points"): InvalidArgument for a location outside 1..2,147,483,647,
    // FileAccess when the file cannot be read or replaced (or has no write permission).
    void storeRemovedPtInSortedFile(long location);

    // The locations the file holds (its whole records above 0): the true count of removed
    // points, whatever a stored counter says. 0 for a missing or unreadable file.
    long count() const;

private:
    void loadState();
    void loadFirstBlock();
    void loadNextBlock();
    void readBlock(long blockNr);
    bool locate(std::int32_t location);
    bool searchBlock(std::int32_t location);

    std::string fileName_;
    bool fileMissing_ = true;
    bool loaded_ = false;
    // Length of the file's whole records when the state was loaded.
    long long recordBytes_ = 0;
    long nrBlocks_ = 0;
    long curBlock_ = 0;
    std::array<std::int32_t, LocationsPerBlock> block_{};
    // Last location of the block before the current one; 0 for block 1.
    std::int32_t prevBlockLast_ = 0;
    // A block in proper form (ascending non-zero entries, then zeros) is searched over its used
    // entries, starting from where the previous answer was found.
    bool blockInOrder_ = false;
    int nrUsed_ = 0;
    int finger_ = 0;
};
