// The retrieval window's rules without a window: texts, names, filters, checks and warnings.
#include "core/retrieval/RetrieveRules.h"
#include "core/retrieval/RetrieveEnvironment.h"

#include "tests/support/LocalTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Writes a one-byte file, so each case depends only on which names exist in the folder.
void touch(const TempDir& dir, const std::string& name) {
    writeBytes(dir.file(name), "x");
}

} // namespace

// timeAndDate uses a 12-hour clock with zero-padded hour and minute, while timeBasedName uses an
// unpadded 24-hour hour and day with two-digit minutes and seconds: hour 14, minute 5, second 9
// gives 02:05 PM and 14h05m09, and midnight gives 12:00 AM but 0h00m00.
TEST(RetrieveRules, TimeAndDateAndTimeBasedName) {
    const struct {
        std::tm when;
        const char* timeDate;
        const char* timeName;
    } cases[] = {
        {calendarTime(2010, 3, 3, 14, 15, 9), "02:15 PM on 03 Mar 2010", "M2010_3Mar14h15m09"},
        {calendarTime(2010, 3, 3, 14, 5, 9), "02:05 PM on 03 Mar 2010", "M2010_3Mar14h05m09"},
        {calendarTime(2026, 12, 25, 0, 0, 0), "12:00 AM on 25 Dec 2026", "M2026_25Dec0h00m00"},
        {calendarTime(1999, 1, 9, 12, 30, 59), "12:30 PM on 09 Jan 1999", "M1999_9Jan12h30m59"},
        {calendarTime(2024, 7, 31, 11, 59, 1), "11:59 AM on 31 Jul 2024", "M2024_31Jul11h59m01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeDate);
        EXPECT_EQ(RetrieveRules::timeAndDate(c.when), c.timeDate);
        EXPECT_EQ(RetrieveRules::timeBasedName(c.when), c.timeName);
    }
}

// Judging by the cases, a file blocks the name when its stem is the name plus at most two
// characters, compared without regard to case, and its extension is absent or at most three
// characters long: test01.raw and TEST.RAW count, but test012.raw, test.plot, atest.qn2 and
// test.qn2.bak do not.
TEST(RetrieveRules, NameInUseMatchesTwoMoreCharactersAndShortExtensions) {
    const struct {
        const char* file;
        bool matches; // for the name "test"
    } cases[] = {
        {"test.qn2", true}, {"TEST.RAW", true},   {"test1.cmp", true},     {"test01.raw", true},
        {"test", true},     {"test.r1", true},    {"test012.raw", false},  {"test.plot", false},
        {"tes.qn2", false}, {"atest.qn2", false}, {"test.qn2.bak", false}, {"other.qn2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh folder for each case keeps files from earlier cases from matching.
        TempDir dir;
        touch(dir, c.file);
        EXPECT_EQ(RetrieveRules::nameInUse(dir.path(), "test"), c.matches);
    }
    TempDir dir;
    std::filesystem::create_directory(dir.file("test"));
    EXPECT_FALSE(RetrieveRules::nameInUse(dir.path(), "test")) << "folders are not files";
    // A folder that does not exist reports the name as free instead of failing.
    EXPECT_FALSE(RetrieveRules::nameInUse(dir.file("missing"), "test"));
}

// freeName returns the name if it is unused, else tries it with _b_ appended, then that with _c_
// appended, and returns an empty text once all three are blocked; test01.qn2 already blocks test
// because two extra characters still count.
TEST(RetrieveRules, FreeNameAppendsBThenC) {
    const struct {
        std::vector<const char*> files;
        const char* name;
    } cases[] = {
        {{}, "test"},
        {{"test.qn2", "test.raw"}, "test_b_"},
        {{"test01.qn2", "test_b_01.raw"}, "test_b__c_"},
        {{"test01.qn2", "test_b_01.raw", "test_b__c_.raw"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* f : c.files) {
            touch(dir, f);
        }
        EXPECT_EQ(RetrieveRules::freeName(dir.path(), "test"), c.name);
    }
}

TEST(RetrieveRules, KeyFiltersForTypedAndPastedText) {
    // Every ASCII code is checked against <cctype>: names take letters, digits, underscore and 8
    // (backspace), and unit resistances take digits, point, comma and backspace.
    for (int key = 0; key < 128; ++key) {
        SCOPED_TRACE(key);
        const bool alnum = std::isalnum(key) != 0;
        EXPECT_EQ(RetrieveRules::nameKeyAllowed(key), alnum || key == '_' || key == 8);
        EXPECT_EQ(RetrieveRules::unitResKeyAllowed(key),
                  std::isdigit(key) != 0 || key == '.' || key == ',' || key == 8);
    }
    // A code outside ASCII is refused as well.
    EXPECT_FALSE(RetrieveRules::nameKeyAllowed(0xE9)) << "letters outside A-Z";
    // Pasted text is filtered rather than refused: characters outside the name or unit-resistance
    // set are dropped, including each byte of a multi-byte character, so ../etc/passwd becomes
    // etcpasswd as a name and .. as a unit resistance.
    const struct {
        const char* pasted;
        const char* name;
        const char* unitRes;
    } cases[] = {
        {"ab-c", "abc", ""},
        {"../etc/passwd", "etcpasswd", ".."},
        {" my test 1 ", "mytest1", "1"},
        {"a\tb\nc", "abc", ""},
        {"12,5 ohm", "125ohm", "12,5"},
        {"caf\xC3\xA9_1", "caf_1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        EXPECT_EQ(RetrieveRules::nameCharactersOnly(c.pasted), c.name);
        EXPECT_EQ(RetrieveRules::unitResCharactersOnly(c.pasted), c.unitRes);
    }
    // nameValid refuses an empty name and one holding a slash.
    EXPECT_TRUE(RetrieveRules::nameValid("Test_01"));
    EXPECT_FALSE(RetrieveRules::nameValid(""));
    EXPECT_FALSE(RetrieveRules::nameValid("a/b"));
}

// Accepted values run from 0.8 to 1800 inclusive, and a comma is read as a decimal point. A value
// below the range asks for a higher one, above it for a lower one, and unreadable text, such as a
// minus sign or two points, asks for re-entry. Empty text yields two messages in this order,
// because the vector is compared whole.
TEST(RetrieveRules, UnitResistanceChecks) {
    using V = std::vector<std::string>;
    const struct {
        const char* text;
        V messages;
    } cases[] = {
        {"0.8", {}},
        {"1800", {}},
        {"12,5", {}},
        {"0.79", {"Please re-enter a higher Unit Resistance"}},
        {"0", {"Please re-enter a higher Unit Resistance"}},
        {"1800.1", {"Please re-enter a lower Unit Resistance"}},
        {"abc", {"Please re-enter Unit Resistance"}},
        {"1.2.3", {"Please re-enter Unit Resistance"}},
        {"-5", {"Please re-enter Unit Resistance"}},
        {"", {"Please enter Unit Resistance", "Please re-enter Unit Resistance"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RetrieveRules::unitResistanceMessages(c.text), c.messages);
    }
}

// -1 stands for an unknown amount, as freeSpaceCaption shows, and gives no warning. 0 has its own
// text, and 1-4, 5-17 and 18-24 megabytes name the bounds 5, 18 and 25, so each bound's own value
// falls into the next band up.
TEST(RetrieveRules, FreeSpaceWarningThresholds) {
    const std::string d = "/media/usb";
    const struct {
        long mb;
        const char* start; // of the warning; "" for none
    } cases[] = {
        {-1, ""},
        {0, "Zero bytes available."},
        {1, "Warning, /media/usb has less than 5 megabytes free. [nl]"},
        {4, "Warning, /media/usb has less than 5 megabytes free. [nl]"},
        {5, "Warning, /media/usb has less than 18 megabytes free. [nl]"},
        {17, "Warning, /media/usb has less than 18 megabytes free. [nl]"},
        {18, "Warning, /media/usb has less than 25 megabytes free. [nl]"},
        {24, "Warning, /media/usb has less than 25 megabytes free. [nl]"},
        {25, ""},
        {40000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mb);
        const std::string w = RetrieveRules::freeSpaceWarning(c.mb, d);
        // Only the start is compared because each warning goes on after [nl]; the next line checks
        // that an empty expectation means no warning at all.
        EXPECT_EQ(w.substr(0, std::string(c.start).size()), c.start);
        EXPECT_EQ(w.empty(), std::string(c.start).empty());
    }
    EXPECT_EQ(RetrieveRules::freeSpaceWarning(17, d),
              "Warning, /media/usb has less than 18 megabytes free. [nl]If all tests have been "
              "used, (16 of 16, 8 of 8, etc.) data files will not fit on the hard drive.[nl]"
              "Downloading can be attempted, but another drive is recommended.");
    EXPECT_EQ(RetrieveRules::freeSpaceCaption(123), "123 MB free");
    EXPECT_EQ(RetrieveRules::freeSpaceCaption(-1), "unknown");
}

// The drive is the longest mount that equals the folder or is followed in it by a slash, so
// /homework falls back to / rather than /home, and /media/usb2/x takes the longer of the two usb
// mounts.
TEST(RetrieveRules, DriveOfFolderIsTheLongestMountAtAPathBoundary) {
    const std::vector<std::string> mounts = {"/", "/home", "/media/usb", "/media/usb2"};
    const struct {
        const char* folder;
        const char* drive;
    } cases[] = {
        {"/home/ann/data", "/home"},  {"/homework", "/"}, {"/media/usb2/x", "/media/usb2"},
        {"/media/usb", "/media/usb"}, {"/tmp/a", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(RetrieveRules::driveOfFolder(c.folder, mounts), c.drive);
    }
}

// Judging by the cases, characters a set file can keep, including some multi-byte ones, pass
// unchanged. Each other character is listed once with its code point however often it occurs, yet
// every occurrence becomes one question mark whatever its byte length, and a byte that is not
// valid UTF-8 is reported as U+FFFD.
TEST(RetrieveRules, CharactersASetFileCannotHold) {
    using V = std::vector<std::string>;
    const struct {
        const char* text;
        V lost;
        const char* kept;
    } cases[] = {
        {"plain text[nl]", {}, "plain text[nl]"},
        {"caf\xC3\xA9 \xE2\x82\xAC 5 \xE2\x80\x94 ok",
         {},
         "caf\xC3\xA9 \xE2\x82\xAC 5 \xE2\x80\x94 ok"},
        {"\xD0\x96\xD0\x96 b", {"\xD0\x96 (U+0416)"}, "?? b"},
        {"\xCE\xB1+\xF0\x9F\x98\x80", {"\xCE\xB1 (U+03B1)", "\xF0\x9F\x98\x80 (U+1F600)"}, "?+?"},
        {"bad \xFF byte", {"\xEF\xBF\xBD (U+FFFD)"}, "bad ? byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RetrieveRules::unholdableCharacters(c.text), c.lost);
        EXPECT_EQ(RetrieveRules::holdableText(c.text), c.kept);
    }
    // The question joins the entries with comma and space between two [nl] breaks.
    EXPECT_EQ(RetrieveRules::unholdableQuestion({"\xD0\x96 (U+0416)", "\xCE\xB1 (U+03B1)"}),
              "The comment holds characters that a data set cannot keep:[nl]\xD0\x96 (U+0416), "
              "\xCE\xB1 (U+03B1)[nl]OK stores the comment with each of them replaced by \"?\"; "
              "Cancel goes back to editing.");
}

// pauseWholeSeconds reads the clock once for the start and once before each event call, and stops
// when it has advanced by at least 4. With step 3 the checks see 1000, 1003 and 1006, giving 2
// events and 4 reads, which is events + 2; with step 1 there are 4 events and 6 reads.
TEST(RetrieveEnvironment, PauseRunsEventsUntilTheClockHasAdvancedByWholeSeconds) {
    for (int step : {1, 3}) {
        SCOPED_TRACE(step);
        long clock = 1000;
        int looks = 0;
        int events = 0;
        RetrieveEnvironment::pauseWholeSeconds(
            4,
            [&] {
                ++looks;
                return clock;
            },
            [&] {
                ++events;
                clock += step;
            });
        EXPECT_GE(clock - 1000, 4);
        EXPECT_LT(clock - 1000, 4 + step);
        EXPECT_EQ(events, (4 + step - 1) / step);
        EXPECT_EQ(looks, events + 2);
    }
}
