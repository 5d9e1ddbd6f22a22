/*
 * Checks MovedPoints, which keeps moved locations and their values in a location file and a value
 * file, against PointFiles, a model that builds the expected bytes of both files. A location n
 * lives in slot n % Slots of the first page whose slot is free or already holds n. Location pages
 * hold Slots four-byte little-endian records, and value pages hold Slots eight-byte doubles at the
 * same slot positions. Each test drives a fixture object set up on two paths in a temporary folder
 * and compares store flags, lookups and file bytes. Many tests then reread the files through a
 * freshly set-up object, which must give the same answers.
 */
#include "core/dataset/MovedPoints.h"
#include "core/base/NumberedError.h"
#include "tests/support/ExpectNumberedError.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include <sys/stat.h>

namespace {

// The sizes asserted below fix this at 2048: one location page is 8192 bytes and one value page
// 16384. So 10, 2058 and 4106 all share slot 10.
constexpr int Slots = MovedPoints::SlotsPerPage;

// Writes the low width bytes of u, least significant first, at offset at. It first pads with zero
// bytes if the write would reach past the end. For example, u = 2058 with width 4 gives 0x0a 0x08
// 0x00 0x00.
void putLE(std::string& bytes, std::size_t at, std::uint64_t u, int width) {
    if (bytes.size() < at + width) {
        bytes.resize(at + width, '\0');
    }
    for (int i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
}

// Returns the raw bit pattern of d, so a modelled value page can be compared byte for byte with
// the class's value file.
std::uint64_t bitsOf(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

// The two files as the hashed page layout makes them from points stored in this order.
struct PointFiles {
    std::string locations;
    std::string values;

    // Models one store: walks the pages from 0 at n's slot until the slot holds 0 or n. It then
    // grows both strings to whole pages covering that page and writes the location and its value
    // there. Storing 10 then 2058 puts 10 at byte 40 of page 0. Because that slot is taken, 2058
    // goes to byte 8192 + 40 of page 1, and both strings reach two pages.
    void store(std::int32_t n, double v) {
        const int slot = n % Slots;
        for (std::size_t page = 0;; ++page) {
            const std::size_t at = page * Slots * 4 + slot * 4;
            // The slot stays 0 when it lies past the end of the string, so a chain ends where the
            // file does.
            std::int32_t held = 0;
            if (at + 4 <= locations.size()) {
                std::memcpy(&held, locations.data() + at, 4);
            }
            if (held == 0 || held == n) {
                locations.resize(std::max(locations.size(), (page + 1) * Slots * 4), '\0');
                values.resize(std::max(values.size(), (page + 1) * Slots * 8), '\0');
                putLE(locations, at, static_cast<std::uint32_t>(n), 4);
                putLE(values, page * Slots * 8 + slot * 8, bitsOf(v), 8);
                return;
            }
        }
    }
};

// Members are built in declaration order, so dir must come before ml and mv, whose initialisers
// call it. pts is set up on both paths before each test.
class MovedPtsTest : public ::testing::Test {
protected:
    void SetUp() override { pts.setUp(ml, mv); }

    // isMoved starts true and the value at -1.5. A missing location must therefore clear the flag
    // itself, and a test can see whether the value was touched.
    bool moved(MovedPoints& p, long n, double* value = nullptr) {
        bool isMoved = true;
        double v = -1.5;
        p.check4MovedPt(n, isMoved, v);
        if (value) {
            *value = v;
        }
        return isMoved;
    }
    // Returns the flag the store sets, which the tests expect true only when n was stored before.
    // It starts false, so only the call can make it true.
    bool store(long n, double v) {
        bool already = false;
        pts.storeMovedPtInFile(n, v, already);
        return already;
    }

    TempDir dir;
    std::string ml = dir.file("test.ml01");
    std::string mv = dir.file("test.mv01");
    MovedPoints pts;
};

// A lookup before any store creates no file. The first store makes one page in each file, and
// 2058, sharing slot 10 with 10, goes to a second page.
TEST_F(MovedPtsTest, CollidingLocationsGoToTheNextPage) {
    EXPECT_FALSE(moved(pts, 10));
    EXPECT_FALSE(std::filesystem::exists(ml));
    EXPECT_FALSE(store(10, 1.25));
    EXPECT_EQ(std::filesystem::file_size(ml), 8192u);
    EXPECT_EQ(std::filesystem::file_size(mv), 16384u);
    EXPECT_FALSE(store(2058, -3.5));

    PointFiles expected;
    expected.store(10, 1.25);
    expected.store(2058, -3.5);
    // Two pages each: 2 × 8192 location bytes and 2 × 16384 value bytes.
    ASSERT_EQ(expected.locations.size(), 16384u);
    ASSERT_EQ(expected.values.size(), 32768u);
    EXPECT_EQ(readBytes(ml), expected.locations);
    EXPECT_EQ(readBytes(mv), expected.values);
    // Slot 10 of pages 1 and 2.
    EXPECT_EQ(readBytes(ml).substr(40, 4), std::string("\x0a\0\0\0", 4));
    EXPECT_EQ(readBytes(ml).substr(8192 + 40, 4), std::string("\x0a\x08\0\0", 4));

    MovedPoints fresh;
    fresh.setUp(ml, mv);
    // The object that did the stores and one that only reads the files must answer alike.
    for (MovedPoints* p : {&pts, &fresh}) {
        double v = 0;
        EXPECT_TRUE(moved(*p, 10, &v));
        EXPECT_EQ(v, 1.25);
        EXPECT_TRUE(moved(*p, 2058, &v));
        EXPECT_EQ(v, -3.5);
        // 4106 = 2 × 2048 + 10 is on the same chain but was never stored. Its search ends at the
        // third page, which does not exist.
        EXPECT_FALSE(moved(*p, 4106, &v));
        EXPECT_EQ(v, -1.5) << "value left as it was";
        EXPECT_FALSE(moved(*p, 11));
    }
}

// Storing a location again reports it as already stored and overwrites its value in its existing
// slot. The files stay at two pages and match a model holding only the latest values.
TEST_F(MovedPtsTest, MovingAgainReplacesTheValue) {
    store(10, 1.25);
    store(2058, 2.0);
    EXPECT_TRUE(store(2058, 7.75));
    EXPECT_TRUE(store(10, 0.5));
    EXPECT_EQ(std::filesystem::file_size(ml), 16384u);
    EXPECT_EQ(std::filesystem::file_size(mv), 32768u);
    PointFiles expected;
    expected.store(10, 0.5);
    expected.store(2058, 7.75);
    EXPECT_EQ(readBytes(ml), expected.locations);
    EXPECT_EQ(readBytes(mv), expected.values);
    MovedPoints fresh;
    fresh.setUp(ml, mv);
    double v = 0;
    EXPECT_TRUE(moved(fresh, 10, &v));
    EXPECT_EQ(v, 0.5);
}

// Random stores, many in the same slots and many repeated, against a map and the layout: the
// object that stored them and a fresh one reading the files agree with both.
TEST_F(MovedPtsTest, StoresAndLookupsAgreeWithAMap) {
    // A fixed seed makes a failing run repeat exactly.
    std::mt19937 rng(2024);
    std::map<std::int32_t, double> model;
    PointFiles expected;
    // Few distinct slots and a wide range give chains several pages deep.
    std::uniform_int_distribution<std::int32_t> slot(1, 40);
    std::uniform_int_distribution<std::int32_t> page(0, 300);
    for (int i = 0; i < 3000; ++i) {
        // A third of the stores fall anywhere in 1..5000. The rest use slots 1..40 of pages
        // 0..300, so many locations share a slot.
        const std::int32_t n = rng() % 3 == 0 ? static_cast<std::int32_t>(rng() % 5000 + 1)
                                              : page(rng) * Slots + slot(rng);
        // Multiples of 1/8 are exact in a double, so values can be compared with ==.
        const double v = static_cast<double>(rng() % 100000) / 8.0;
        // The already-stored flag must match whether the model held n before this store.
        ASSERT_EQ(store(n, v), model.count(n) == 1) << n;
        model[n] = v;
        expected.store(n, v);
        const std::int32_t probe = page(rng) * Slots + slot(rng);
        double got = 0;
        ASSERT_EQ(moved(pts, probe, &got), model.count(probe) == 1) << probe;
        if (model.count(probe)) {
            ASSERT_EQ(got, model[probe]);
        }
    }
    EXPECT_EQ(readBytes(ml), expected.locations);
    EXPECT_EQ(readBytes(mv), expected.values);

    MovedPoints fresh;
    fresh.setUp(ml, mv);
    for (MovedPoints* p : {&pts, &fresh}) {
        // 301 pages cover every location drawn above: at most 300 × 2048 + 40, and 5000 from the
        // other range.
        for (std::int32_t n = 1; n <= 301 * Slots; ++n) {
            double got = 0;
            const auto it = model.find(n);
            ASSERT_EQ(moved(*p, n, &got), it != model.end()) << n;
            if (it != model.end()) {
                ASSERT_EQ(got, it->second) << n;
            }
        }
    }
}

// Files that disagree or end inside a page: the unreadable page ends every search, and the
// next store writes a whole page at its place in both files.
TEST_F(MovedPtsTest, UnreadablePages) {
    // Puts 10 on page 0 and 2058 on page 1 of each file.
    PointFiles two;
    two.store(10, 1.0);
    two.store(2058, 2.0);
    // Each case damages page 1 of one file. A value file of 16384 bytes holds only page 0, while
    // 8192 + 100 location bytes or 16384 + 8 value bytes leave page 1 partial.
    const struct {
        const char* name;
        std::string locations;
        std::string values; // npos-sized: no file
        bool valueFileExists;
    } cases[] = {
        {"value file one page short", two.locations, two.values.substr(0, 16384), true},
        {"location page truncated", two.locations.substr(0, 8192 + 100), two.values, true},
        {"value page truncated", two.locations, two.values.substr(0, 16384 + 8), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(ml, c.locations);
        writeBytes(mv, c.values);
        MovedPoints p;
        p.setUp(ml, mv);
        double v = 0;
        EXPECT_TRUE(moved(p, 10, &v));
        EXPECT_EQ(v, 1.0);
        // Page 1 cannot be read, so 2058 behind it is not found.
        EXPECT_FALSE(moved(p, 2058));
        bool already = true;
        // 4106 takes slot 10 of page 1. Both files must then equal a model with a whole, freshly
        // written page 1 in which 2058 is gone.
        p.storeMovedPtInFile(4106, 4.0, already);
        EXPECT_FALSE(already);
        PointFiles expected;
        expected.store(10, 1.0);
        expected.store(4106, 4.0);
        EXPECT_EQ(readBytes(ml), expected.locations);
        EXPECT_EQ(readBytes(mv), expected.values);
        EXPECT_TRUE(moved(p, 4106, &v));
        EXPECT_EQ(v, 4.0);
        EXPECT_FALSE(moved(p, 2058));
    }
}

// Whatever files a case starts with, a lookup finds nothing. One store of 2049 (slot 1 of page 0)
// then leaves exactly one page in each file, overwriting any stale value bytes.
TEST_F(MovedPtsTest, MissingOrEmptyFiles) {
    const struct {
        const char* name;
        const char* locations; // nullptr: no file
        const char* values;
    } cases[] = {{"both missing", nullptr, nullptr},
                 {"value file missing", "", nullptr},
                 {"both empty", "", ""},
                 {"location file missing, stale values", nullptr, "stale"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's files so that each case starts only from the files it lists.
        std::filesystem::remove(ml);
        std::filesystem::remove(mv);
        if (c.locations) {
            writeBytes(ml, c.locations);
        }
        if (c.values) {
            writeBytes(mv, c.values);
        }
        MovedPoints p;
        p.setUp(ml, mv);
        EXPECT_FALSE(moved(p, 1));
        bool already = true;
        p.storeMovedPtInFile(2049, 9.0, already);
        EXPECT_FALSE(already);
        PointFiles expected;
        expected.store(2049, 9.0);
        EXPECT_EQ(readBytes(ml), expected.locations);
        EXPECT_EQ(readBytes(mv), expected.values);
        double v = 0;
        EXPECT_TRUE(moved(p, 2049, &v));
        EXPECT_EQ(v, 9.0);
    }
}

// Arbitrary bytes in both files: searches end, and a location reported as moved is in its
// slot of a page of the location file.
TEST_F(MovedPtsTest, DamagedFilesNeverReportAbsentLocations) {
    std::mt19937 rng(5);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::string locations;
        // Uses one to four location pages. Each slot is 0 a third of the time, else any location
        // below 9000, so many locations sit in a slot other than their own.
        const int pages = 1 + round % 4;
        for (int i = 0; i < pages * Slots; ++i) {
            // Mostly small locations so that lookups hit them, some in the wrong slot.
            const std::int32_t n = rng() % 3 == 0 ? 0 : static_cast<std::int32_t>(rng() % 9000);
            putLE(locations, locations.size(), static_cast<std::uint32_t>(n), 4);
        }
        // The value file is all 'x' bytes. On odd rounds it is one page shorter than the location
        // file, and round extra bytes leave a partial page.
        std::string values(static_cast<std::size_t>(pages - round % 2) * Slots * 8 + round, 'x');
        writeBytes(ml, locations);
        writeBytes(mv, values);
        MovedPoints p;
        p.setUp(ml, mv);
        // Any location reported as moved must be held in its own slot of some location page.
        for (long n = -5; n <= 9100; ++n) {
            if (!moved(p, n)) {
                continue;
            }
            bool inSlot = false;
            for (int page = 0; page < pages && !inSlot; ++page) {
                std::int32_t held;
                std::memcpy(&held, locations.data() + page * Slots * 4 + (n % Slots) * 4, 4);
                inSlot = held == n;
            }
            ASSERT_TRUE(inSlot) << n;
        }
    }
}

// All four stores land in slots 5 and 7, since 2^15, 2^16 and 2^20 are multiples of 2048. Each
// pair shares a slot, so the files grow to two pages.
TEST_F(MovedPtsTest, FilterCollisionsAreAnsweredByTheFiles) {
    // Locations 2^20 apart share their filter bit.
    store(5, 1.0);
    store(5 + (1 << 20), 2.0);
    double v = 0;
    EXPECT_TRUE(moved(pts, 5 + (1 << 20), &v));
    EXPECT_EQ(v, 2.0);
    // Never stored, so despite the shared filter bit the files must say no.
    EXPECT_FALSE(moved(pts, 5 + (2 << 20)));
    // Same slot chain as 5, but never stored.
    EXPECT_FALSE(moved(pts, 5 + 2048));
    // The filter of a few pages is smaller: locations 2^15 or 2^16 apart share a bit there.
    store(7 + (1 << 15), 3.0);
    store(7 + (1 << 16), 4.0);
    // Each of these shares a slot with stored locations, but none was stored.
    for (const std::int32_t n : {7, 7 + (3 << 15), 7 + (1 << 20)}) {
        EXPECT_FALSE(moved(pts, n)) << n;
    }
    EXPECT_TRUE(moved(pts, 7 + (1 << 15), &v));
    EXPECT_EQ(v, 3.0);
    EXPECT_TRUE(moved(pts, 7 + (1 << 16), &v));
    EXPECT_EQ(v, 4.0);
    MovedPoints fresh;
    fresh.setUp(ml, mv);
    // A fresh object reading the two-page files gives the same answers.
    EXPECT_FALSE(moved(fresh, 7));
    EXPECT_TRUE(moved(fresh, 5 + (1 << 20)));
}

TEST_F(MovedPtsTest, RefusedStoresChangeNothing) {
    // 0, negatives and 2^31 are refused with error 5 before any file is made.
    for (const long n : {0L, -3L, -2048L, 2147483648L}) {
        SCOPED_TRACE(n);
        expectExplainedError([&] { store(n, 1.0); }, 5, "Moved Points");
    }
    EXPECT_FALSE(std::filesystem::exists(ml));
    EXPECT_FALSE(std::filesystem::exists(mv));
    EXPECT_FALSE(moved(pts, 0));
    EXPECT_FALSE(moved(pts, -2048));

    // 2^31 - 1, the largest int32, is accepted.
    store(2147483647L, 3.0);
    EXPECT_TRUE(moved(pts, 2147483647L));
    store(10, 1.0);
    // Each file in turn is made read-only. Storing either a held location or a new one must fail
    // with error 75 and change neither file nor what the object reports.
    for (const std::string* readOnly : {&ml, &mv}) {
        SCOPED_TRACE(*readOnly);
        const std::string locations = readBytes(ml);
        const std::string values = readBytes(mv);
        ::chmod(readOnly->c_str(), 0444);
        expectExplainedError([&] { store(10, 5.0); }, 75, "Moved Points");
        expectExplainedError([&] { store(11, 5.0); }, 75, "Moved Points");
        EXPECT_EQ(readBytes(ml), locations);
        EXPECT_EQ(readBytes(mv), values);
        ::chmod(readOnly->c_str(), 0644);
        double v = 0;
        EXPECT_TRUE(moved(pts, 10, &v));
        EXPECT_EQ(v, 1.0);
        EXPECT_FALSE(moved(pts, 11));
    }
}

// A page that cannot be written leaves no location without its value.
TEST_F(MovedPtsTest, FailedPageWritesLeaveTheFilesInAgreement) {
    {
        SCOPED_TRACE("value file cannot be written");
        // A directory at the value path makes the value page unwritable.
        std::filesystem::create_directory(mv);
        MovedPoints p;
        p.setUp(ml, mv);
        bool already = false;
        expectExplainedError([&] { p.storeMovedPtInFile(10, 1.0, already); }, 75, "Moved Points");
        EXPECT_FALSE(moved(p, 10));
        // No location file was made either, so no location exists without its value.
        EXPECT_FALSE(std::filesystem::exists(ml));
        std::filesystem::remove(mv);
    }
    {
        SCOPED_TRACE("location file cannot be written after the value page was");
        store(10, 1.0);
        const std::string values = readBytes(mv);
        std::filesystem::remove(ml);
        // A directory at the location path makes the location page unwritable.
        std::filesystem::create_directory(ml);
        expectExplainedError([&] { store(10, 8.0); }, 75, "Moved Points");
        // The old value is back.
        EXPECT_EQ(readBytes(mv), values);
        // With the location file now a directory, even the earlier store of 10 is not found.
        EXPECT_FALSE(moved(pts, 10));
        std::filesystem::remove(ml);
    }
}

} // namespace
