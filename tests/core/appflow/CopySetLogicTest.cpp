/*
 * Tests CopySetLogic, which copies a data set under a new name into another folder. It checks the
 * proposed name and captions for a chosen set, which keys a name may contain, and how an empty
 * name is handled. It also checks that save refuses a clash or a bad name before calling its close
 * callback. When it copies, it calls close and then intro, and copies only the files that belong
 * to the chosen set. Each ScriptedUserInteraction records what is shown while it exists; a new one
 * per case keeps each count to that case.
 */
#include "core/appflow/CopySetLogic.h"

#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(CopySetLogic, ProposesTheNameAndShowsTheSource) {
    TempDir dir;
    writeBytes(dir.file("2010Mar001.qn2"), "[settings]\r\n");
    writeBytes(dir.file("2010Mar001.raw"), "rr");
    CopySetLogic logic;
    logic.setFileBoxForCopy(dir.file("2010Mar001.qn2"));
    // The proposal is the set name with "_copy" added; the caption shows every file of the set as
    // "name.*".
    EXPECT_EQ(logic.proposedName(), "2010Mar001_copy");
    EXPECT_EQ(logic.setNameCaption(), "2010Mar001.*  ");
    EXPECT_EQ(logic.compressedCaption(), "Uncompressed");
    writeBytes(dir.file("2010Mar001.cmp"), "cc");
    logic.setFileBoxForCopy(dir.file("2010Mar001.qn2"));
    // The caption is worked out again at each setFileBoxForCopy, now that a .cmp file exists.
    EXPECT_EQ(logic.compressedCaption(), "Compressed");
    // A file name is cut at its first period.
    EXPECT_EQ(CopySetLogic::nameFromFile("shot.v2.qn2"), "shot");
    EXPECT_NE(CopySetLogic::freeSpaceText(dir.path()).find(" MB free"), std::string::npos);
    // A folder that does not exist gives "unknown" instead of a free-space figure.
    EXPECT_EQ(CopySetLogic::freeSpaceText(dir.file("none/deeper")), "unknown");
}

TEST(CopySetLogic, NameKeys) {
    std::string typed;
    for (char c : std::string("a b+c&d-e_f.g/h9")) {
        if (CopySetLogic::nameKeyAllowed(c)) {
            typed += c;
        }
    }
    // Space, period and slash are dropped; letters, digits and "+", "&", "-" and "_" are kept.
    EXPECT_EQ(typed, "ab+c&d-e_fgh9");
    // Key code 8 is allowed too.
    EXPECT_TRUE(CopySetLogic::nameKeyAllowed(8));
    ScriptedUserInteraction ui;
    EXPECT_TRUE(CopySetLogic::enterInEmptyName(""));
    EXPECT_FALSE(CopySetLogic::enterInEmptyName("x"));
    // Of the two calls, just one message was shown.
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, "Empty file name");
    EXPECT_EQ(ui.shown()[0].text, "File name must have more than one character.");
}

// Every file the copy would write is checked before anything is closed or copied.
TEST(CopySetLogic, SaveRefusesExistingTargetsAndBadNames) {
    TempDir dir;
    fs::create_directory(dir.file("to"));
    writeBytes(dir.file("t1.qn2"), "[settings]\r\n");
    writeBytes(dir.file("t1.raw"), "rr");
    writeBytes(dir.file("t1.plot002"), "p");
    CopySetLogic logic;
    logic.setFileBoxForCopy(dir.file("t1.qn2"));
    const struct {
        const char* existing;
        const char* name;
    } cases[] = {{"to/t2.raw", "t2"},
                 {"to/t2.cmp", "t2"},
                 {"to/t2.plot002", "t2"},
                 // Not among the source's files, but the copy would adopt them.
                 {"to/t2.ml01", "t2"},
                 {"to/t2.r04", "t2"},
                 {"to/t2", "t2"},
                 {nullptr, "t 2"},
                 {nullptr, "../t2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUserInteraction ui;
        if (c.existing) {
            writeBytes(dir.file(c.existing), "mine");
        }
        int closed = 0;
        // The close callback counts calls, so any call before the refusal would show.
        EXPECT_EQ(logic.save(dir.file("to"), c.name, false, [&] { ++closed; }, {}),
                  CopySetLogic::SaveResult::Refused);
        EXPECT_EQ(closed, 0);
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.shown()[0].title, "  Message");
        EXPECT_EQ(ui.shown()[0].text, "Please choose another file");
        if (c.existing) {
            EXPECT_EQ(readBytes(dir.file(c.existing)), "mine");
            fs::remove(dir.file(c.existing));
        }
        // Once the planted file is removed, the target folder is empty, so a refused save wrote
        // nothing there.
        EXPECT_TRUE(fs::is_empty(dir.file("to")));
    }
    ScriptedUserInteraction ui;
    // An empty name ends the save with neither a copy nor a message.
    EXPECT_EQ(logic.save(dir.file("to"), "", false, {}, {}), CopySetLogic::SaveResult::Nothing);
    EXPECT_TRUE(ui.shown().empty());
}

TEST(CopySetLogic, SaveClosesTheSetsThenCopies) {
    TempDir dir;
    ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
    fs::create_directory(dir.file("to"));
    writeBytes(dir.file("t1.qn2"), "[settings]\r\nFileComment=x\r\n");
    writeBytes(dir.file("t1.raw"), "rrrr");
    CopySetLogic logic;
    logic.setFileBoxForCopy(dir.file("t1.qn2"));
    ScriptedUserInteraction ui;
    std::vector<std::string> order;
    const auto result = logic.save(
        dir.file("to"), "a+b&c", false, [&] { order.push_back("close"); },
        [&] { order.push_back("intro"); });
    EXPECT_EQ(result, CopySetLogic::SaveResult::Copied);
    // The sets are closed before the copy, and the intro callback runs after it.
    EXPECT_EQ(order, (std::vector<std::string>{"close", "intro"}));
    EXPECT_EQ(readBytes(dir.file("to/a+b&c.raw")), "rrrr");
    // The finishing message is padded with 32 spaces before and 34 after.
    EXPECT_EQ(ui.messages().back(),
              std::string(32, ' ') + "Copying Finished" + std::string(34, ' '));
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

// A set whose name has periods is copied under the new name whole: t.1.qn2 as t2.qn2 with
// t.1.raw and t.1.plot001, and its point files (named from "t"); files of the sets "t" and
// "t.1.5" beside it are theirs.
TEST(CopySetLogic, SaveKeepsTheWholeNameOfTheSet) {
    // Every case below writes to a fresh "to" folder inside the same temporary one.
    TempDir dir;
    ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
    fs::create_directory(dir.file("to"));
    const struct {
        const char* name;
        const char* bytes;
    } files[] = {{"t.1.qn2", "[settings]\r\nFileComment=one\r\n"},
                 {"t.1.raw", "one"},
                 {"t.1.plot001", "plot"},
                 {"t.ml01", "moved"},
                 {"t.qn2", "[settings]\r\nFileComment=t\r\n"},
                 {"t.raw", "other"},
                 {"t.1.5.qn2", "[settings]\r\n"},
                 {"t.1.5.raw", "third"}};
    for (const auto& f : files) {
        writeBytes(dir.file(f.name), f.bytes);
    }
    CopySetLogic logic;
    logic.setFileBoxForCopy(dir.file("t.1.qn2"));
    // The proposal is made from the name up to its first period, while the caption keeps the whole
    // set name "t.1".
    EXPECT_EQ(logic.proposedName(), "t_copy");
    EXPECT_EQ(logic.setNameCaption(), "t.1.*  ");
    ScriptedUserInteraction ui;
    EXPECT_EQ(logic.save(dir.file("to"), "t2", false, {}, {}), CopySetLogic::SaveResult::Copied);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.file("to"))) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // t.ml01 is renamed t2.ml01 with the rest, and nothing of "t" or "t.1.5" is copied.
    EXPECT_EQ(names, (std::vector<std::string>{"t2.ml01", "t2.plot001", "t2.qn2", "t2.raw"}));
    EXPECT_EQ(readBytes(dir.file("to/t2.raw")), "one");
    EXPECT_EQ(readBytes(dir.file("to/t2.ml01")), "moved");
    // The copied settings file is t.1's own, with comment "one".
    EXPECT_EQ(SettingsValues::getIniStr(dir.file("to/t2.qn2"), "settings", "FileComment", ""),
              "one");

    // The set "t": its own files and its point file, none of t.1's or t.1.5's.
    logic.setFileBoxForCopy(dir.file("t.qn2"));
    // The set "t" takes its own raw file and point file, and none whose names carry "t.1" or
    // "t.1.5".
    EXPECT_EQ(logic.save(dir.file("to"), "u", false, {}, {}), CopySetLogic::SaveResult::Copied);
    EXPECT_EQ(readBytes(dir.file("to/u.raw")), "other");
    EXPECT_TRUE(fs::exists(dir.file("to/u.ml01")));
    EXPECT_FALSE(fs::exists(dir.file("to/u.1.qn2")));
    EXPECT_FALSE(fs::exists(dir.file("to/u.1.raw")));
    EXPECT_FALSE(fs::exists(dir.file("to/u.1.5.raw")));
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

} // namespace
