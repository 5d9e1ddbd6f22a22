#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The moved points of one sub-graph, kept in a pair of paged files: the location file (pages
// of 8,192 bytes: 2,048 signed 32-bit little-endian locations, 0 = empty slot) and the value
// file (pages of 16,384 bytes: 2,048 little-endian IEEE doubles, the new values in the graph's
// unit). A point at location n (1-based sample number) lives in slot n modulo 2,048 of the
// first page whose slot is empty or already holds n; the same slot of the same value page
// holds its value. Pages once read stay cached.
//
// A page that cannot be read whole from both files (missing, truncated, the files of different
// lengths) ends a search: the point counts as not moved.
class MovedPoints {
public:
    static constexpr int SlotsPerPage = 2048;
    static constexpr int LocationPageBytes = SlotsPerPage * 4;
    static constexpr int ValuePageBytes = SlotsPerPage * 8;

    // Remembers the names and, when the location file exists, loads page 1. A missing location
    // file means no moved points.
    void setUp(const std::string& locationFile, const std::string& valueFile);

    // moved tells whether the location is moved; newValue gets its value when it is and is
    // left unchanged otherwise. Locations below 1 are never moved.
    void check4MovedPt(long location, bool& moved, double& newValue);

    // Stores the point's new value, creating the files when missing; alreadyMoved tells
    // whether the location was moved before (its value is then replaced). A page that cannot be
    // read is replaced by a new empty page at its place in both files. The value page is
    // written before the location page, so a failed store never leaves a location without its
    // value. Throws NumberedError (source "Moved Points"): InvalidArgument for a location
    // outside 1..2,147,483,647, FileAccess when a page cannot be written (or a file has no
    // write permission); the point is then not moved.
    void storeMovedPtInFile(long location, double newValue, bool& alreadyMoved);

    // The moved locations the files hold (filled slots of the pages that can be read whole):
    // the true count of moved points, whatever a stored counter says.
    long count();

private:
    struct Page {
        std::array<std::int32_t, SlotsPerPage> locations{};
        std::array<double, SlotsPerPage> values{};
    };

    // Page p (from 1) from the cache or the files; nullptr when it cannot be read.
    void searchPages(std::int32_t location, bool& moved, double& newValue);
    const Page* pageAt(long pageNr);
    bool readPage(long pageNr, Page& page) const;
    void addToCache(std::unique_ptr<Page> page);
    void markInFilter(std::int32_t location);
    void markPage(const Page& page);
    bool maybeInFilter(std::int32_t location) const;

    std::string locationFile_;
    std::string valueFile_;
    bool noFile_ = true;
    // Pages 1 to cache_.size(), read or written so far.
    std::vector<std::unique_ptr<Page>> cache_;
    // The page after the cached ones is known to be unreadable, so every search ends inside
    // the cache.
    bool endKnown_ = true;
    // One bit per location modulo its size, set for every location in the cache. A clear bit
    // answers "not moved" at once when the search would end inside the cache anyway.
    std::vector<std::uint64_t> filter_;
};
