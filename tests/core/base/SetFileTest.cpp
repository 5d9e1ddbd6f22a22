/*
 * Tests the set file reader and writer against a small INI-style file that the fixture writes
 * fresh into a temporary folder before each test. The tests cover typed reads with rounding and
 * defaults, numbered errors and their exact text, product checks on the data collector name,
 * counters that are read, incremented and written back, and the names of companion files derived
 * from the set's path. Writes a test makes go to that same file and are seen by its later reads.
 */
#include "core/base/SetFile.h"
#include "core/base/IniFile.h"
#include "core/base/NumberedError.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test gets its own temporary folder and a set already pointed at a file with the same
// contents.
class SetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("test.qn2");
        // The values are chosen for edge cases: a comma as decimal separator, two halves that show
        // the rounding, text where a number is expected, the NO DATA marker, and values past the
        // 16-bit and 32-bit ranges.
        writeBytes(path, "[settings]\r\n"
                         "NrChannels=1\r\n"
                         "DataCollector=QuenloVOD\r\n"
                         "Serial Number=1234\r\n"
                         "FileComment=first[nl]second\r\n"
                         "[Channel1]\r\n"
                         "VF=1500\r\n"
                         "Unit resistance=10,5\r\n"
                         "half=2.5\r\n"
                         "half2=3.5\r\n"
                         "letters=abc\r\n"
                         "nodata=NO DATA\r\n"
                         "big=40000\r\n"
                         "huge=3000000000\r\n"
                         "lmax=2147483647\r\n"
                         "wmax=32767\r\n"
                         "[Event2]\r\n"
                         "Removed=4\r\n");
        // The file must exist before setUp is called, so the write comes first.
        set.setUp(path);
    }
    TempDir dir;
    std::string path;
    SetFile set;
};

// Fails the test if f returns normally, then checks number, source and description of the
// NumberedError. Any other exception leaves this helper and fails the test through gtest.
// Descriptions join section and key with no separator, as in "Channel1nodata".
void expectError(const std::function<void()>& f, long number, const std::string& description) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << number << " " << description;
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.source(), "Set File Object");
        EXPECT_EQ(e.description(), description);
    }
}

TEST_F(SetFileTest, TypedReads) {
    EXPECT_EQ(set.curSetStr("settings", "DataCollector"), "QuenloVOD");
    EXPECT_EQ(set.nrChannels(), 1);
    EXPECT_EQ(set.channelLong(1, "VF"), 1500);
    // The comma in 10,5 is read as a decimal separator.
    EXPECT_DOUBLE_EQ(set.getChannelDouble(1, "Unit resistance"), 10.5);
    // 2.5 gives 2 and 3.5 gives 4, so halves round to the even neighbour.
    EXPECT_EQ(set.getSetLongInt("Channel1", "half"), 2);
    EXPECT_EQ(set.getSetLongInt("Channel1", "half2"), 4);
    EXPECT_EQ(set.eventLongWithDefault(2, "Removed", 0), 4);
    // Section Event3 does not exist, so the default comes back instead of an error.
    EXPECT_EQ(set.eventLongWithDefault(3, "Removed", -7), -7);
    EXPECT_EQ(set.channelLongWithDefault(1, "letters", 9), 9);
    EXPECT_DOUBLE_EQ(set.channelDoubleWithDefault(1, "absent", 2.5), 2.5);
    EXPECT_EQ(set.mainLongWithDefault("absent", 5), 5);
    // Each [nl] marker in the stored comment comes back as CRLF.
    EXPECT_EQ(set.comment(), "first\r\nsecond");
    // Built from the Serial Number in settings, then "_C" and the channel text.
    EXPECT_EQ(set.dirFileChannelSectionPlr("1"), "1234_C1");
    double d = 7;
    bool found = true;
    // A value that is not a number clears found and leaves d as it was (7).
    set.getSetDoubleCheckFound("Channel1", "letters", d, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(d, 7);
    set.getSetDoubleCheckFound("Channel1", "half", d, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(d, 2.5);
}

// Appends numbered lines with a two-byte UTF-8 letter until the stored text passes 3000 bytes.
// FileComment must come back whole with its markers turned into CRLF, while the same text under
// another key is cut to fewer than 800 bytes, to the same prefix IniFile::readValue gives.
TEST_F(SetFileTest, TheCommentIsReadWholeWhereOtherValuesAreCut) {
    std::string stored, shown;
    for (int i = 0; stored.size() < 3000; ++i) {
        const std::string line = "Line " + std::to_string(i) + " of the shot, caf\xC3\xA9";
        stored += (i > 0 ? "[nl]" : "") + line;
        shown += (i > 0 ? "\r\n" : "") + line;
    }
    ASSERT_TRUE(IniFile::writeValue(path, "settings", "FileComment", stored));
    ASSERT_TRUE(IniFile::writeValue(path, "settings", "Long", stored));
    EXPECT_EQ(set.comment(), shown);
    const std::string cut = set.getMainStr("Long");
    EXPECT_EQ(cut, IniFile::readValue(path, "settings", "Long").value());
    EXPECT_EQ(cut, stored.substr(0, cut.size())) << "any other value is cut, as it was";
    EXPECT_LT(cut.size(), 800u);
}

// The checks show which read gives which error: an absent key gives "String not found", text or a
// value past 32 bits gives "Integer not found" from getSetLongInt, and getIntInCurSet reports even
// an absent key or 40000 as overflow (3246).
TEST_F(SetFileTest, TypedReadErrors) {
    expectError([&] { set.curSetStr("Channel1", "nodata"); }, 3242,
                "String not found in Channel1nodata");
    expectError([&] { set.getMainStr("absent"); }, 3242, "String not found in settingsabsent");
    expectError([&] { set.getSetLongInt("Channel1", "letters"); }, 3242,
                "Integer not found in Channel1letters");
    expectError([&] { set.getSetLongInt("Channel1", "absent"); }, 3242,
                "String not found in Channel1absent");
    expectError([&] { set.getSetLongInt("Channel1", "huge"); }, 3242,
                "Integer not found in Channel1huge");
    expectError([&] { set.channelLong(1, "absent"); }, 3242,
                "Integer not found in Channel1absent");
    expectError([&] { set.getIntInCurSet("Channel1", "absent"); }, 3246,
                "Integer overflow in Channel1absent");
    expectError([&] { set.getIntInCurSet("Channel1", "big"); }, 3246,
                "Integer overflow in Channel1big");
    expectError([&] { set.getSetDouble("Channel1", "letters"); }, 3245,
                "Invalid number at Channel1letters");
    expectError([&] { set.getSetDouble("Channel1", "absent"); }, 3242,
                "String not found in Channel1absent");
}

// The data collector check is case sensitive: "pellam" does not count. A file without
// DataCollector makes the check throw. setupWithCheck returns false for a file that does not
// exist.
TEST_F(SetFileTest, ProductChecks) {
    EXPECT_FALSE(set.isPellam());
    EXPECT_FALSE(set.isGrando());
    EXPECT_FALSE(set.isTovin());
    set.writeMainStr("DataCollector", "Pellam");
    EXPECT_TRUE(set.isPellam());
    set.writeMainStr("DataCollector", "pellam");
    EXPECT_FALSE(set.isPellam());
    SetFile none;
    writeBytes(dir.file("none.qn2"), "[settings]\r\nNrChannels=1\r\n");
    EXPECT_TRUE(none.setupWithCheck(dir.file("none.qn2")));
    expectError([&] { none.isPellam(); }, 3242, "String not found in settingsDataCollector");
    EXPECT_FALSE(none.setupWithCheck(dir.file("absent.qn2")));
}

// An absent key or non-numeric text starts the counter over at 1. The 32-bit counter wraps from
// 2147483647 to 1 and writes "1" back. The 16-bit one does the same from 32767, and from 40000.
TEST_F(SetFileTest, Counters) {
    EXPECT_EQ(set.readIncrementReturn("Event2", "Removed"), 5);
    EXPECT_EQ(set.readIncrementReturn("Event2", "Moved"), 1);
    EXPECT_EQ(set.readIncrementReturn("Channel1", "letters"), 1);
    EXPECT_EQ(set.readIncrementReturn("Channel1", "lmax"), 1);
    EXPECT_EQ(set.curSetStr("Channel1", "lmax"), "1");
    EXPECT_EQ(set.readIncrementReturn16("Channel1", "wmax"), 1);
    EXPECT_EQ(set.readIncrementReturn16("Channel1", "big"), 1);
    EXPECT_EQ(set.readIncrementReturn16("Channel1", "big"), 2);
}

// Only the last extension is replaced; the period in the folder name "first.last" is kept.
TEST(SetFileNames, DerivedFromTheSetFilePath) {
    SetFile set;
    set.setUp("/home/first.last/data/test.qn2");
    EXPECT_EQ(set.fileExtension(), "qn2");
    EXPECT_EQ(set.getNameNoPathNoExtDotAtEnd(), "test.");
    EXPECT_EQ(set.rawFileName(), "/home/first.last/data/test.raw");
    EXPECT_EQ(set.compressedFileName(), "/home/first.last/data/test.cmp");
    EXPECT_EQ(set.plotFileName(1), "/home/first.last/data/test.plot001");
    EXPECT_EQ(set.plotFileName(0), "/home/first.last/data/test.plot000");
    // For removed points the letter moves on every hundred: 1 to 99 give r01 to r99, 150 gives
    // s50, 299 gives t99. Exactly 300 gives an empty name, and 301 throws error 3001. Moved point
    // numbers keep at least two digits, so 250 gives ml250. The folder settings name ignores n.
    const struct {
        CustomFileKind kind;
        int n;
        const char* name;
    } cases[] = {
        {CustomFileKind::RemovedPoints, 1, "/home/first.last/data/test.r01"},
        {CustomFileKind::RemovedPoints, 99, "/home/first.last/data/test.r99"},
        {CustomFileKind::RemovedPoints, 100, "/home/first.last/data/test.s00"},
        {CustomFileKind::RemovedPoints, 150, "/home/first.last/data/test.s50"},
        {CustomFileKind::RemovedPoints, 299, "/home/first.last/data/test.t99"},
        {CustomFileKind::RemovedPoints, 300, ""},
        {CustomFileKind::MovedPointsFirst, 1, "/home/first.last/data/test.ml01"},
        {CustomFileKind::MovedPointsSecond, 1, "/home/first.last/data/test.mv01"},
        {CustomFileKind::MovedPointsFirst, 250, "/home/first.last/data/test.ml250"},
        {CustomFileKind::FolderSettings, 1, "/home/first.last/data/dir-settings.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(set.customFileName(c.kind, c.n), c.name);
    }
    try {
        set.customFileName(CustomFileKind::RemovedPoints, 301);
        FAIL() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 3001);
    }
}

} // namespace
