/*
 * Checks RemovedPoints, which keeps removed locations as four-byte little-endian records in one
 * ascending file, searched in blocks of 2048 records. Tests either write the file's bytes directly
 * or let the class store locations. They then compare lookups with a std::set or std::multiset
 * model, and the file with the expected bytes. Each object is set up on a path in a temporary
 * folder before use, and some tests reread the file through a fresh object. Coverage includes
 * block edges, duplicates, missing and damaged files, refused locations, unwritable files and how
 * a store replaces the file.
 */
#include "core/dataset/RemovedPoints.h"
#include "core/base/NumberedError.h"
#include "tests/support/ExpectNumberedError.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include <sys/stat.h>

namespace {

// The file bytes of these locations, in the given order.
std::string records(const std::vector<std::int32_t>& locations) {
    // Each location becomes four bytes, least significant first. For example, 20 gives 0x14 0 0 0,
    // and -1 gives four 0xff bytes.
    std::string bytes;
    for (const std::int32_t v : locations) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
        }
    }
    return bytes;
}

// The whole records of file bytes.
std::vector<std::int32_t> decodeRecords(const std::string& bytes) {
    std::vector<std::int32_t> out;
    // Stops at the last whole record. Each record's bytes are gathered from the fourth down to the
    // first, so the first byte ends up least significant, the inverse of records.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t u = 0;
        for (int k = 3; k >= 0; --k) {
            u = u << 8 | static_cast<unsigned char>(bytes[i + k]);
        }
        out.push_back(static_cast<std::int32_t>(u));
    }
    return out;
}

// A set iterates in ascending order, so this gives the bytes of a correctly sorted file.
std::string records(const std::set<std::int32_t>& locations) {
    return records(std::vector<std::int32_t>(locations.begin(), locations.end()));
}

// setUp is left to each test, some of which write the file first. dir precedes path because path's
// initialiser uses it.
class RemovedPtsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("test.r01");
    RemovedPoints pts;
};

// Stores made in mixed order come out sorted. Neighbours of each stored location, 0 and a negative
// are not reported.
TEST_F(RemovedPtsTest, StoresInAscendingOrderAndFindsThem) {
    pts.setUp(path);
    EXPECT_FALSE(pts.pointRemoved(500));
    for (const long n : {500L, 20L, 7000L}) {
        pts.storeRemovedPtInSortedFile(n);
    }
    EXPECT_EQ(readBytes(path), records(std::vector<std::int32_t>{20, 500, 7000}));
    for (const long n : {20L, 500L, 7000L}) {
        EXPECT_TRUE(pts.pointRemoved(n)) << n;
    }
    for (const long n : {1L, 19L, 21L, 499L, 6999L, 7001L, 0L, -20L}) {
        EXPECT_FALSE(pts.pointRemoved(n)) << n;
    }
    // A fresh object sees the same points.
    RemovedPoints again;
    again.setUp(path);
    EXPECT_TRUE(again.pointRemoved(500));
    EXPECT_FALSE(again.pointRemoved(501));
}

// Repeated stores keep exactly one record per location.
TEST_F(RemovedPtsTest, SecondStoreOfALocationChangesNothing) {
    pts.setUp(path);
    pts.storeRemovedPtInSortedFile(500);
    pts.storeRemovedPtInSortedFile(20);
    // The data set asks before it stores: the point is known as removed.
    EXPECT_TRUE(pts.pointRemoved(500));
    // Stored anyway, the file keeps a single record of it.
    pts.storeRemovedPtInSortedFile(500);
    pts.storeRemovedPtInSortedFile(20);
    EXPECT_EQ(readBytes(path), records(std::vector<std::int32_t>{20, 500}));
}

// The three-byte case holds no whole record. The first store leaves a file of just that one
// record, without the stray bytes.
TEST_F(RemovedPtsTest, MissingAndEmptyFilesHoldNoPointsAndTheFirstStoreCreatesTheFile) {
    const struct {
        const char* name;
        const char* content; // nullptr: no file
    } cases[] = {{"missing", nullptr}, {"empty", ""}, {"partial record only", "\x01\x02\x03"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (c.content) {
            writeBytes(path, c.content);
        }
        RemovedPoints p;
        p.setUp(path);
        EXPECT_FALSE(p.pointRemoved(1));
        EXPECT_FALSE(p.pointRemoved(197121)); // 0x030201, the stray bytes as a location
        p.storeRemovedPtInSortedFile(42);
        EXPECT_EQ(readBytes(path), records(std::vector<std::int32_t>{42}));
        EXPECT_TRUE(p.pointRemoved(42));
    }
}

// Locations 10, 20, ..., 20490: block 1 ends with record 2048, which is 20480, and block 2 holds
// only 20490.
TEST_F(RemovedPtsTest, SecondBlockIsFoundAfterTheFirst) {
    // 2,049 points: the last one alone in the second block.
    std::set<std::int32_t> model;
    for (std::int32_t i = 1; i <= 2049; ++i) {
        model.insert(i * 10);
    }
    writeBytes(path, records(model));
    pts.setUp(path);
    // The steps run in this order on one object: forward, back into block 1, then forward again.
    // No answer may depend on where the previous lookup ended.
    const struct {
        const char* name;
        long location;
        bool removed;
    } steps[] = {
        {"first of block 1", 10, true},         {"last of block 1", 20480, true},
        {"only entry of block 2", 20490, true}, {"past the end", 20491, false},
        {"back in block 1", 15000, true},       {"gap in block 1", 15001, false},
        {"between the blocks", 20485, false},   {"block 2 again", 20490, true},
        {"before the first", 9, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(pts.pointRemoved(s.location), s.removed);
    }
    // A store in the first block shifts the last point of block 1 into block 2.
    pts.storeRemovedPtInSortedFile(5);
    model.insert(5);
    EXPECT_EQ(readBytes(path), records(model));
    EXPECT_TRUE(pts.pointRemoved(20480));
    EXPECT_TRUE(pts.pointRemoved(20490));
    EXPECT_TRUE(pts.pointRemoved(5));
}

TEST_F(RemovedPtsTest, FullBlockIsFollowedByAnEmptyOne) {
    // Exactly 8,192 bytes: block 2 holds nothing.
    std::set<std::int32_t> model;
    // 2048 records, 2, 4, ..., 4096, filling block 1 exactly.
    for (std::int32_t i = 1; i <= 2048; ++i) {
        model.insert(2 * i);
    }
    writeBytes(path, records(model));
    pts.setUp(path);
    // Lookups run past 4096, into the empty second block.
    for (std::int32_t n = 1; n <= 4200; ++n) {
        ASSERT_EQ(pts.pointRemoved(n), model.count(n) == 1) << n;
    }
    EXPECT_TRUE(pts.pointRemoved(2));
    EXPECT_TRUE(pts.pointRemoved(4096));
}

// Lookups in ascending and random order over several blocks, against a set.
TEST_F(RemovedPtsTest, LookupsAgreeWithASetOverSeveralBlocks) {
    std::mt19937 rng(12345);
    // Counts sit on either side of one and two blocks, and 9000 spans five blocks.
    for (const int count : {1, 700, 2047, 2048, 2049, 4096, 9000}) {
        SCOPED_TRACE(count);
        std::set<std::int32_t> model;
        // Drawing from 1..count × 6 leaves gaps that must read as absent.
        std::uniform_int_distribution<std::int32_t> pick(1, count * 6);
        while (static_cast<int>(model.size()) < count) {
            model.insert(pick(rng));
        }
        writeBytes(path, records(model));
        RemovedPoints p;
        p.setUp(path);
        const std::int32_t top = *model.rbegin() + 50;
        for (std::int32_t n = 1; n <= top; ++n) {
            ASSERT_EQ(p.pointRemoved(n), model.count(n) == 1) << "ascending " << n;
        }
        std::vector<std::int32_t> order;
        for (std::int32_t n = 1; n <= top; n += 3) {
            order.push_back(n);
        }
        // The random order mixes every third location up to top with every held one.
        order.insert(order.end(), model.begin(), model.end());
        std::shuffle(order.begin(), order.end(), rng);
        for (const std::int32_t n : order) {
            ASSERT_EQ(p.pointRemoved(n), model.count(n) == 1) << "random " << n;
        }
        for (std::int32_t n = top; n >= 1; n -= 7) {
            ASSERT_EQ(p.pointRemoved(n), model.count(n) == 1) << "descending " << n;
        }
    }
}

// Stores in random order, some repeated, interleaved with lookups: the file always holds the
// set in ascending order.
TEST_F(RemovedPtsTest, StoresAgreeWithASet) {
    std::mt19937 rng(777);
    std::set<std::int32_t> model;
    // 2100 records, 1, 4, ..., 6298: one full block and a few more.
    for (std::int32_t i = 0; i < 2100; ++i) {
        model.insert(3 * i + 1);
    }
    writeBytes(path, records(model));
    pts.setUp(path);
    std::uniform_int_distribution<std::int32_t> pick(1, 7000);
    for (int i = 0; i < 150; ++i) {
        // Asks first, then stores and checks again. Picks that hit a 3i + 1 value store a location
        // already held.
        const std::int32_t n = pick(rng);
        ASSERT_EQ(pts.pointRemoved(n), model.count(n) == 1) << n;
        pts.storeRemovedPtInSortedFile(n);
        model.insert(n);
        ASSERT_TRUE(pts.pointRemoved(n)) << n;
        const std::int32_t probe = pick(rng);
        ASSERT_EQ(pts.pointRemoved(probe), model.count(probe) == 1) << probe;
    }
    EXPECT_EQ(readBytes(path), records(model));
}

// Damaged files: lookups end and never report a location the file does not hold; stores
// place the new record where shifting from the end would put it.
TEST_F(RemovedPtsTest, DamagedFiles) {
    using V = std::vector<std::int32_t>;
    // found lists locations that must be reported, and after is the whole file once store is
    // stored. Walking from the last record, 600 exceeds 500 and is appended. 10 is below 500, 20
    // and 700, so it ends up first. 3 equals the last record, so the file is unchanged.
    const struct {
        const char* name;
        std::string content;
        V found;
        long store;
        std::string after;
    } cases[] = {
        {"trailing partial record", records(V{20, 500}) + "\x7f\x01", V{20, 500}, 100,
         records(V{20, 100, 500})},
        {"unsorted", records(V{700, 20, 500}), V{}, 600, records(V{700, 20, 500, 600})},
        {"unsorted, new smallest", records(V{700, 20, 500}), V{}, 10, records(V{10, 700, 20, 500})},
        {"zero and negative entries", records(V{-5, 0, 30, 0}), V{}, 7,
         records(V{-5, 0, 30, 0, 7})},
        {"already there, out of order", records(V{9, 3}), V{}, 3, records(V{9, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.content);
        const V entries = decodeRecords(c.content);
        RemovedPoints p;
        p.setUp(path);
        // Any location reported in -3..800 must be one of the whole records.
        for (long n = -3; n <= 800; ++n) {
            if (p.pointRemoved(n)) {
                EXPECT_NE(std::find(entries.begin(), entries.end(), n), entries.end())
                    << "reported " << n;
            }
        }
        for (const std::int32_t n : c.found) {
            EXPECT_TRUE(p.pointRemoved(n)) << n;
        }
        p.storeRemovedPtInSortedFile(c.store);
        EXPECT_EQ(readBytes(path), c.after);
    }
}

TEST_F(RemovedPtsTest, DamagedBlocksNeverLoopOrReportAbsentLocations) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<std::int32_t> value(-20, 12000);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Three and a half blocks of mostly ascending runs broken by noise, zeros included.
        std::vector<std::int32_t> entries;
        std::int32_t run = 0;
        // 7300 records, about 3.6 blocks. Runs climb by 0 to 3, with a 1-in-50 jump to any value
        // from -20 to 12000 and a 1-in-97 zero record.
        for (int i = 0; i < 7300; ++i) {
            run = (rng() % 50 == 0) ? value(rng) : run + static_cast<std::int32_t>(rng() % 4);
            entries.push_back(rng() % 97 == 0 ? 0 : run);
        }
        writeBytes(path, records(entries));
        const std::multiset<std::int32_t> held(entries.begin(), entries.end());
        RemovedPoints p;
        p.setUp(path);
        std::vector<long> order;
        for (long n = -2; n <= 12100; ++n) {
            order.push_back(n);
        }
        // Odd rounds look up in random order, even rounds in ascending order.
        if (round % 2 == 1) {
            std::shuffle(order.begin(), order.end(), rng);
        }
        for (const long n : order) {
            if (p.pointRemoved(n)) {
                ASSERT_GT(held.count(std::int32_t(n)), 0u) << "reported " << n;
            }
        }
    }
}

TEST_F(RemovedPtsTest, RefusedStoresLeaveTheFileAsItWas) {
    writeBytes(path, records(std::vector<std::int32_t>{20, 500}));
    pts.setUp(path);
    // 0, a negative and 2^31 are refused with error 5. 2^31 - 1 is then accepted.
    for (const long n : {0L, -1L, 2147483648L}) {
        SCOPED_TRACE(n);
        expectExplainedError([&] { pts.storeRemovedPtInSortedFile(n); }, 5, "Removed Points");
    }
    pts.storeRemovedPtInSortedFile(2147483647L);
    EXPECT_TRUE(pts.pointRemoved(2147483647L));

    ::chmod(path.c_str(), 0444);
    const std::string before = readBytes(path);
    // With the file read-only, a store fails with error 75 and leaves both the bytes and the
    // lookups as they were.
    expectExplainedError([&] { pts.storeRemovedPtInSortedFile(30); }, 75, "Removed Points");
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(pts.pointRemoved(30));

    // A path inside a missing folder fails with error 75 at its first store.
    RemovedPoints nowhere;
    nowhere.setUp(dir.file("no such folder/test.r01"));
    expectExplainedError([&] { nowhere.storeRemovedPtInSortedFile(30); }, 75, "Removed Points");
}

TEST_F(RemovedPtsTest, StoreReplacesTheFileWholeAndKeepsItsPermissions) {
    writeBytes(path, records(std::vector<std::int32_t>{20, 500}));
    ::chmod(path.c_str(), 0640);
    pts.setUp(path);
    pts.storeRemovedPtInSortedFile(30);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 07777 compares only the permission and special bits, not the file type.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing is left beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"test.r01"});
}

} // namespace
