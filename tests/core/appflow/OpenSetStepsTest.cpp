/*
 * Tests the steps behind the open-set window: listing a folder's set files, reading a chosen set's
 * comment, serial number and error flag, filtering keys in the name box, the checks made before a
 * set opens, and the choice of start folder. Each test gets a fresh temporary folder, with
 * XDG_DOCUMENTS_DIR pointed beneath it while the test runs. Its ScriptedUserInteraction records
 * the messages and gives the yes or no answers that the checks assert on.
 */
#include "core/appflow/OpenSetSteps.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/UserFolders.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class OpenSetTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }

    // Writes a set of 100 samples, all 2000, and returns the path of its set file; the fixture's
    // own keys, such as serial number 1234, are what select later reads back.
    std::string makeSet(const std::string& name) {
        return DataSetFixture::write(dir.path(), name, std::vector<std::uint16_t>(100, 2000));
    }

    TempDir dir;
    ScriptedUserInteraction ui;
};

// Only regular files ending in .qn2, in any letter case, are listed: the folder d.qn2 and the file
// e.qn2.bak are skipped, and a missing folder gives an empty list rather than an error.
TEST_F(OpenSetTest, ListsSetFilesOfAFolder) {
    makeSet("b");
    makeSet("a");
    writeBytes(dir.file("c.QN2"), "[settings]\r\n");
    std::filesystem::create_directories(dir.file("d.qn2"));
    writeBytes(dir.file("e.qn2.bak"), "");
    const std::vector<std::string> expected{"a.qn2", "b.qn2", "c.QN2"};
    EXPECT_EQ(OpenSetSteps::setFilesIn(dir.path()), expected);
    EXPECT_TRUE(OpenSetSteps::setFilesIn(dir.file("absent")).empty());
}

TEST_F(OpenSetTest, SetFilesAreSortedWithoutRegardToLetterCase) {
    for (const char* name : {"X1.qn2", "c.qn2", "B.QN2", "a2.qn2", "A1.qn2"}) {
        writeBytes(dir.file(name), "[settings]\r\n");
    }
    // The sort ignores case, so A1 comes before a2 and B before c; a plain byte order would put
    // every upper-case name first.
    const std::vector<std::string> expected{"A1.qn2", "a2.qn2", "B.QN2", "c.qn2", "X1.qn2"};
    EXPECT_EQ(OpenSetSteps::setFilesIn(dir.path()), expected);
}

TEST_F(OpenSetTest, ShowsCommentSerialAndFileError) {
    const std::string set = makeSet("s");
    SettingsValues::writeIniStr(set, "settings", "FileComment", "first[nl]second");
    SettingsValues::writeIniStr(set, "settings", "Errors", "t");
    // The folder is given with a trailing slash here and without one below; both must find the
    // set.
    OpenSetSteps::Selection s = OpenSetSteps::select(dir.path() + "/", "s.qn2");
    EXPECT_EQ(s.name, "s.qn2");
    // The stored marker [nl] comes back as a CR LF line break.
    EXPECT_EQ(s.comment, "first\r\nsecond");
    EXPECT_EQ(s.serialNr, "1234");
    EXPECT_TRUE(s.fileError) << "the label shows for the lower-case value too";

    const std::string longComment(2000, 'c');
    SettingsValues::writeIniStr(set, "settings", "FileComment", longComment + "[nl]end");
    EXPECT_EQ(OpenSetSteps::select(dir.path(), "s.qn2").comment, longComment + "\r\nend")
        << "the whole comment";

    SettingsValues::writeIniStr(set, "settings", "Errors", "F");
    SettingsValues::writeIniStr(set, "settings", "Serial Number", "");
    // A stored comment of exactly "no data" is shown as an empty comment.
    SettingsValues::writeIniStr(set, "settings", "FileComment", "no data");
    s = OpenSetSteps::select(dir.path(), "s.qn2");
    EXPECT_FALSE(s.fileError);
    EXPECT_EQ(s.serialNr, "");
    EXPECT_EQ(s.comment, "");
}

TEST_F(OpenSetTest, NameBoxTakesLettersDigitsAndBackspace) {
    for (int key : {int('a'), int('Z'), int('0'), int('9'), 8}) {
        EXPECT_TRUE(OpenSetSteps::nameKeyAllowed(key)) << key;
    }
    // Full stop, space, dash, underscore, slash, carriage return and a code above 127 are all
    // refused.
    for (int key : {int('.'), int(' '), int('-'), int('_'), int('/'), 13, 0xE9}) {
        EXPECT_FALSE(OpenSetSteps::nameKeyAllowed(key)) << key;
    }
}

TEST_F(OpenSetTest, OpenChecksInTheirOrder) {
    const std::string set = makeSet("t");
    int expansions = 0;
    // The expander gets the full .cmp and .raw paths beside the set, and an empty returned string
    // counts as success. As the null expander case shows, any failure text goes on the line after
    // the fixed error message.
    OpenSetSteps::Expander works = [&](const std::string& cmp, const std::string& raw) {
        ++expansions;
        EXPECT_EQ(cmp, dir.file("t.cmp"));
        EXPECT_EQ(raw, dir.file("t.raw"));
        return std::string();
    };

    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "", works), "");
    EXPECT_EQ(ui.messages().back(), "File name must have more than one character.");

    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path() + "/", "t.qn2", works), set);
    EXPECT_EQ(expansions, 0);

    SettingsValues::writeIniStr(set, "settings", "RawFileCompressed", "T");
    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "t.qn2", nullptr), "");
    EXPECT_EQ(ui.messages().back(),
              "Error - could not uncompress file \r\nno expansion is available");
    // A failed expansion leaves CmpToRawDone false, so the next call with a working expander
    // expands.
    EXPECT_FALSE(SettingsValues::iniSettingTrue(set, "settings", "CmpToRawDone"));
    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "t.qn2", works), set);
    EXPECT_EQ(expansions, 1);
    EXPECT_TRUE(SettingsValues::iniSettingTrue(set, "settings", "CmpToRawDone"));
    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "t.qn2", works), set);
    EXPECT_EQ(expansions, 1) << "a set already expanded opens without expanding again";

    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "u.qn2", works), "");
    EXPECT_EQ(ui.messages().back(), "File not found.");

    // With CmpToRawDone already true, no expansion is tried, so the missing raw file is reported
    // instead.
    std::filesystem::remove(dir.file("t.raw"));
    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "t.qn2", works), "");
    EXPECT_EQ(ui.messages().back(),
              "The data file, " + dir.file("t.raw") +
                  " was not found. \r\n\r\nThis file may not have been transferred from another "
                  "computer.");

    const std::string errors = makeSet("e");
    SettingsValues::writeIniStr(errors, "settings", "Errors", "T");
    // The scripted No answers the download-errors question, so checkOpen returns empty; the Yes
    // below lets the set through.
    ui.answerNo();
    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "e.qn2", works), "");
    EXPECT_EQ(ui.shown().back().title, "  Message");
    EXPECT_EQ(ui.shown().back().text, "Errors were detected during the download of this data.\r\n"
                                      "                   Open file?");
    ui.answerYes();
    EXPECT_EQ(OpenSetSteps::checkOpen(dir.path(), "e.qn2", works), errors);
}

TEST_F(OpenSetTest, StartFolderFallsBackToTheDataFolder) {
    // With no start directory, or one that no longer exists, startFolder falls back to the data
    // folder.
    EXPECT_EQ(OpenSetSteps::startFolder(), UserFolders::dataFolder());
    OpenSetSteps::setStartDirectory(dir.path());
    EXPECT_EQ(OpenSetSteps::startFolder(), dir.path());
    OpenSetSteps::setStartDirectory(dir.file("gone"));
    EXPECT_EQ(OpenSetSteps::startFolder(), UserFolders::dataFolder());
    EXPECT_EQ(OpenSetSteps::homeFolder(), UserFolders::dataFolder());
}

} // namespace
