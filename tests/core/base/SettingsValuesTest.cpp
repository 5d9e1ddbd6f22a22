/*
 * Tests the free functions that read and write single INI values. They cover number parsing that
 * does not depend on the process locale, the markers that stand for absent values ("no data" text
 * and -30000), flags read from their first letter, multi-line text stored with [nl] markers, the
 * 16-bit counter and the argument checks of replaceChar.
 */
#include "core/base/SettingsValues.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace SettingsValues;

namespace {

// Exactly one separator is allowed, dot or comma, and outer blanks are ignored. Mixed separators,
// inner blanks, trailing letters, inf, nan and overflow (1e400) are refused. Underflow (1e-400) is
// accepted as 0.
TEST(ParseDoubleCheckFound, AcceptsOneNumberWithEitherSeparator) {
    const struct {
        const char* text;
        bool found;
        double value;
    } cases[] = {
        {"1,5", true, 1.5},       {"1.5", true, 1.5},
        {"-2.25e3", true, -2250}, {"+.5", true, 0.5},
        {"7", true, 7},           {" 3 ", true, 3},
        {"1E-3", true, 0.001},    {"1.234,5", false, 0},
        {"12abc", false, 0},      {"", false, 0},
        {"1.2.3", false, 0},      {"1 000", false, 0},
        {"inf", false, 0},        {"nan", false, 0},
        {"1e400", false, 0},      {"e5", false, 0},
        {".", false, 0},          {"1e", false, 0},
        {"1e-400", true, 0},      {"2.", true, 2},
        {"0.1", true, 0.1},       {"-1.7976931348623157e308", true, -1.7976931348623157e308},
    };
    // The process locale must not matter.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = 99;
        // found starts at the opposite of the expected result, so the check proves the call set
        // it.
        bool found = !c.found;
        parseDoubleCheckFound(c.text, v, found);
        EXPECT_EQ(found, c.found);
        // A refused text leaves NotANumberValue in v, not the 99 it started with.
        EXPECT_DOUBLE_EQ(v, c.found ? c.value : NotANumberValue);
        if (c.found) {
            EXPECT_EQ(v, c.value); // correctly rounded, to the last bit
        }
    }
    // Puts the numeric locale back to "C" so later tests are not affected.
    std::setlocale(LC_NUMERIC, "C");
}

// The plain read treats "no data" in any case as absent. The exact read treats only the lowercase
// "no data" that way and returns "No Data" as real text.
TEST(IniReads, NoDataMarksAbsentText) {
    TempDir dir;
    const std::string f = dir.file("f.ini");
    writeBytes(f, "[s]\r\nlower=no data\r\nupper=No Data\r\nreal=x\r\n");
    const struct {
        const char* key;
        bool found;
        bool foundExact;
    } cases[] = {{"lower", false, false},
                 {"upper", false, true},
                 {"real", true, true},
                 {"absent", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string text;
        bool found = true;
        getIniStrCheckFound(f, "s", c.key, text, found);
        EXPECT_EQ(found, c.found);
        getIniStrCheckFoundExact(f, "s", c.key, text, found);
        EXPECT_EQ(found, c.foundExact);
    }
}

// -30000 stands for an absent integer. 70000 is also reported as not found.
TEST(IniReads, IntegerMinus30000MarksAbsent) {
    TempDir dir;
    const std::string f = dir.file("f.ini");
    writeBytes(f, "[s]\r\nm=-30000\r\nv=12\r\nbig=70000\r\n");
    int v = 0;
    bool found = true;
    getIniIntCheckFound(f, "s", "m", v, found);
    EXPECT_FALSE(found);
    getIniIntCheckFound(f, "s", "v", v, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(v, 12);
    getIniIntCheckFound(f, "s", "big", v, found);
    EXPECT_FALSE(found);
}

// Only a first letter T counts: "true" is true, while "yes", an empty value and an absent key are
// false. writeIniBool stores "T", which rawFileCompressed then reads from settings.
TEST(IniReads, FlagsReadTrueFromTheFirstLetter) {
    TempDir dir;
    const std::string f = dir.file("f.ini");
    writeBytes(f, "[s]\r\na=T\r\nb=true\r\nc=F\r\nd=\r\ne=yes\r\n");
    EXPECT_TRUE(iniSettingTrue(f, "s", "a"));
    EXPECT_TRUE(iniSettingTrue(f, "s", "b"));
    EXPECT_FALSE(iniSettingTrue(f, "s", "c"));
    EXPECT_FALSE(iniSettingTrue(f, "s", "d"));
    EXPECT_FALSE(iniSettingTrue(f, "s", "e"));
    EXPECT_FALSE(iniSettingTrue(f, "s", "absent"));
    writeIniBool(f, "settings", "RawFileCompressed", true);
    EXPECT_EQ(getIniStr(f, "settings", "RawFileCompressed", ""), "T");
    EXPECT_TRUE(rawFileCompressed(f));
}

// A leading backslash is dropped so the blanks after it survive the read. An absent key leaves
// text unchanged and clears found.
TEST(IniReads, MultiLineTextComesBackWithLineBreaks) {
    TempDir dir;
    const std::string f = dir.file("f.ini");
    writeBytes(f, "[s]\r\nc=first[nl]second\r\nb=\\  two blanks\r\n");
    std::string text = "unchanged";
    bool found = false;
    getIniTextCheckFound(f, "s", "c", text, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(text, "first\r\nsecond");
    getIniTextCheckFound(f, "s", "b", text, found);
    EXPECT_EQ(text, "  two blanks");
    text = "unchanged";
    getIniTextCheckFound(f, "s", "absent", text, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(text, "unchanged");
    // Stored and read back through the line-break markers.
    writeIniStr(f, "s", "round", Messages::lineBreaksToNl("one\r\ntwo\r\nthree"));
    EXPECT_EQ(getIniStr(f, "s", "round", ""), "one[nl]two[nl]three");
    getIniTextCheckFound(f, "s", "round", text, found);
    EXPECT_EQ(text, "one\r\ntwo\r\nthree");
}

// An absent counter starts at 1 and is written back. At 32767 the increment throws error 6 and the
// stored value stays as it was.
TEST(IniCounters, SixteenBitCounterStopsAt32767) {
    TempDir dir;
    const std::string f = dir.file("f.ini");
    EXPECT_EQ(iniReadIncrementReturn(f, "s", "n"), 1);
    EXPECT_EQ(getIniStr(f, "s", "n", ""), "1");
    EXPECT_EQ(iniReadIncrementReturn(f, "s", "n"), 2);
    writeIniStr(f, "s", "n", "32767");
    try {
        iniReadIncrementReturn(f, "s", "n");
        FAIL() << "no overflow";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    EXPECT_EQ(getIniStr(f, "s", "n", ""), "32767");
}

// The text to replace must be one character and the replacement must not be empty; both "" and
// ",," as the first argument, and "" as the second, throw 3130.
TEST(SettingsValues, ReplaceChar) {
    EXPECT_EQ(replaceChar("1,5,6", ",", "."), "1.5.6");
    for (const auto& bad : {std::pair<const char*, const char*>{"", "."}, {",,", "."}, {",", ""}}) {
        try {
            replaceChar("x", bad.first, bad.second);
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), 3130);
        }
    }
}

} // namespace
