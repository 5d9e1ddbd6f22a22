/*
 * Tests the startup steps: taking the set path from a raw command line or from an argument list,
 * deciding whether a command-line set may open, and checking the installation folder. It also
 * covers mapping intro-box keys and buttons to commands and letting the main window close. Tests
 * that open sets use a ScriptedUserInteraction to collect messages and a RecordingGraphShell whose
 * log records what was shown.
 */
#include "core/appflow/StartupSteps.h"
#include "core/appflow/IntroCommands.h"
#include "core/appflow/MainWindowRules.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One pair of surrounding quotes is stripped, and an unquoted path is taken whole, spaces
// included. Quotes inside the text, as in ab"c"de, and an empty line give an empty path, and so
// does the quoted a.qn.
TEST(StartupSteps, CommandLinePath) {
    const struct {
        const char* commandLine;
        const char* path;
    } cases[] = {
        {"\"/data/a.plr\"", "/data/a.plr"},
        {"/data/my test.qn2", "/data/my test.qn2"},
        {"\"a.qn\"", ""},
        {"ab\"c\"de", ""},
        {"abcdef", "abcdef"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(StartupSteps::commandLinePath(c.commandLine), c.path);
    }
}

TEST(StartupSteps, ArgumentsPath) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* path;
        bool problem;
    } cases[] = {
        {"none", {}, "", false},
        {"one, as given", {"/data/my test.qn2"}, "/data/my test.qn2", false},
        {"a quote in a folder name",
         {"/data/the \"best\" shots/a.qn2"},
         "/data/the \"best\" shots/a.qn2",
         false},
        {"a short name", {"a.qn2"}, "a.qn2", false},
        {"two are not joined", {"/data/my", "test.qn2"}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The string starts non-empty so the test sees argumentsPath clear it for one or no
        // argument, and fill it when two arguments would have to be joined.
        std::string problem = "left over";
        EXPECT_EQ(StartupSteps::argumentsPath(c.arguments, problem), c.path);
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
    }
}

// One set file serves every case: each case rewrites both keys and clears the recorded messages,
// so message counts are per case.
TEST(StartupSteps, CommandLineFileOpensOnlyForConvertedCleanSets) {
    TempDir dir;
    ScriptedUserInteraction ui;
    const std::string set =
        DataSetFixture::write(dir.path(), "cl", std::vector<std::uint16_t>(500, 2000));
    const struct {
        const char* name;
        const char* collector; // nullptr: key removed
        const char* errors;
        bool opens;
        const char* message;
    } cases[] = {
        {"the recorder's own set", "QuenloVOD", "F", true, nullptr},
        {"a Pellam set", "Pellam", "F", true, nullptr},
        {"another recorder's set", "Grando", "F", false, nullptr},
        {"letter case counts", "pellam", "F", false, nullptr},
        {"download errors", "QuenloVOD", "t", false, "had errors"},
        {"an empty collector", nullptr, "F", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        SettingsValues::writeIniStr(set, "settings", "DataCollector", c.collector ? c.collector : "");
        SettingsValues::writeIniStr(set, "settings", "Errors", c.errors);
        // The set opens only when DataCollector is exactly QuenloVOD or Pellam, letter case
        // included, and Errors is not true; only the errors case shows a message.
        EXPECT_EQ(StartupSteps::commandLineFileOpens(set), c.opens);
        if (c.message) {
            ASSERT_EQ(ui.messages().size(), 1u);
            EXPECT_EQ(ui.messages()[0], "The file " + set +
                                            "\r\n had errors while downloading and could not be "
                                            "opened.");
        } else {
            EXPECT_TRUE(ui.messages().empty());
        }
    }
    ui.clear();
    EXPECT_FALSE(StartupSteps::commandLineFileOpens(dir.file("absent.qn2")));
    // A set file that cannot be read is refused with a message naming its path.
    EXPECT_EQ(ui.messages().at(0), "Could not open " + dir.file("absent.qn2"));
}

TEST(StartupSteps, InstallationFolderChecks) {
    ScriptedUserInteraction ui;
    // The drivers folder is joined with one separator whether or not the installation path ends
    // with a slash.
    EXPECT_EQ(StartupSteps::driversFolder("/opt/qn2"), "/opt/qn2/drivers");
    EXPECT_EQ(StartupSteps::driversFolder("/opt/qn2/"), "/opt/qn2/drivers");
    EXPECT_FALSE(StartupSteps::warnAboutPeriod("/opt/qn2"));
    EXPECT_TRUE(ui.messages().empty());
    // A period anywhere in the path, here in release1.2, makes warnAboutPeriod show its one
    // warning and return true.
    EXPECT_TRUE(StartupSteps::warnAboutPeriod("/opt/release1.2"));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "There is a period (.) in the installation directory path.\r\n"
                                "This will interfere with the normal operation of the "
                                "software.\r\nPlease rename or move the installation directory "
                                "in Windows Explorer.");
}

// Keys match in either letter case, and unknown keys such as Q or Enter give None. Buttons differ:
// any unknown button name means Exit.
TEST(IntroCommands, KeysAndButtons) {
    const struct {
        int key;
        IntroCommand command;
    } keys[] = {{'A', IntroCommand::Analyze},  {'a', IntroCommand::Analyze},
                {'R', IntroCommand::Retrieve}, {'p', IntroCommand::Program},
                {'X', IntroCommand::Exit},     {'x', IntroCommand::Exit},
                {'Q', IntroCommand::None},     {'\r', IntroCommand::None}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(IntroCommands::commandForKey(k.key), k.command);
    }
    EXPECT_EQ(IntroCommands::commandForButton("Analyze"), IntroCommand::Analyze);
    EXPECT_EQ(IntroCommands::commandForButton("Retrieve"), IntroCommand::Retrieve);
    EXPECT_EQ(IntroCommands::commandForButton("Program"), IntroCommand::Program);
    EXPECT_EQ(IntroCommands::commandForButton("ExitBtn"), IntroCommand::Exit);
    EXPECT_EQ(IntroCommands::commandForButton("Anything"), IntroCommand::Exit);
}

TEST(MainWindowRules, ClosingWithOpenDataSetsReturnsToTheIntroBox) {
    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
    EXPECT_TRUE(MainWindowRules::mayClose());
    for (const char* name : {"one", "two"}) {
        ASSERT_TRUE(DataSetRegistry::openDataSet(
            DataSetFixture::write(dir.path(), name, std::vector<std::uint16_t>(500, 2000)), true));
    }
    // With sets open, mayClose closes all of them, shows the intro box and refuses; the window may
    // then close on the next call.
    EXPECT_FALSE(MainWindowRules::mayClose());
    EXPECT_FALSE(DataSetRegistry::dataSetsOpen());
    EXPECT_EQ(shell.log().back(), "showIntroBox");
    EXPECT_TRUE(MainWindowRules::mayClose());
    EXPECT_EQ(MainWindowRules::movedPointsText(120, 480), "120 points moved of 480");
}

TEST(StartupSteps, OpeningTheCommandLineFile) {
    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
    const std::string set =
        DataSetFixture::write(dir.path(), "cl", std::vector<std::uint16_t>(500, 2000));
    // Opening from the command line draws the graphs, so the last message says all are drawn; a
    // missing file returns false.
    EXPECT_TRUE(StartupSteps::openCommandLineFile(set));
    EXPECT_EQ(ui.messages().back(), "All graphs drawn.") << "opened not silently";
    EXPECT_FALSE(StartupSteps::openCommandLineFile(dir.file("absent.qn2")));
}

} // namespace
