/*
 * Tests how the documents folder is found: from XDG_DOCUMENTS_DIR, else from user-dirs.dirs under
 * XDG_CONFIG_HOME with $HOME expanded, else HOME/Documents. The company, product and data folders
 * below it are made when asked for, and the config ini sits in the company folder. The config ini
 * holds download counters per month, settings, flags and the JPEG export width.
 */
#include "core/base/UserFolders.h"
#include "core/base/NumberedError.h"
#include "core/base/SettingsValues.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace UserFolders;
namespace fs = std::filesystem;

namespace {

// Points the documents folder at a fresh temporary folder for each test.
class ConfigTest : public ::testing::Test {
protected:
    // setenv changes the environment of the whole process, so every folder function called in the
    // test sees the temporary home.
    void SetUp() override {
        docs = home.file("Documents");
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home.file(".config").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }
    TempDir home;
    std::string docs;
};

TEST_F(ConfigTest, FoldersAreMadeWhenAskedFor) {
    // Asking for the data folder creates it, but asking for the config file name does not create
    // the file.
    EXPECT_EQ(dataFolder(), docs + "/Zandor/QN2/data");
    EXPECT_TRUE(fs::is_directory(docs + "/Zandor/QN2/data"));
    EXPECT_EQ(configFileName(), docs + "/Zandor/zandor_stn.ini");
    EXPECT_FALSE(fs::exists(configFileName()));
    // A folder removed while the program runs is made again.
    fs::remove_all(docs + "/Zandor");
    EXPECT_EQ(productFolder(), docs + "/Zandor/QN2");
    EXPECT_TRUE(fs::is_directory(docs + "/Zandor/QN2"));
}

TEST_F(ConfigTest, DocumentsFolderSources) {
    ::setenv("XDG_DOCUMENTS_DIR", (home.path() + "/").c_str(), 1);
    // The trailing slash of the variable is dropped before "/Zandor" is added.
    EXPECT_EQ(companyFolder(), home.path() + "/Zandor");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(specialFolderPath(DocumentsFolder), home.path() + "/Documents");
    fs::create_directories(home.file(".config"));
    writeBytes(home.file(".config/user-dirs.dirs"),
               "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(specialFolderPath(DocumentsFolder), home.path() + "/Dokumente");
    // Folder kinds other than documents give an empty path.
    EXPECT_EQ(specialFolderPath(6), "");
}

// A name is the year, the month's abbreviation and a counter of at least three digits, stored
// under year and month in the "Number of files downloaded" section. 999 becomes 1000 with four
// digits. At 32767 it throws and keeps the stored count.
TEST_F(ConfigTest, DownloadNamesCountPerMonth) {
    EXPECT_EQ(nextDownloadNameFor(2010, 3), "2010Mar001");
    EXPECT_EQ(
        SettingsValues::getIniStr(configFileName(), "Number of files downloaded", "2010Mar", ""),
        "1");
    EXPECT_EQ(nextDownloadNameFor(2010, 3), "2010Mar002");
    EXPECT_EQ(nextDownloadNameFor(2010, 4), "2010Apr001");
    writeConfigText("Number of files downloaded", "2010May", "999");
    EXPECT_EQ(nextDownloadNameFor(2010, 5), "2010May1000");
    writeConfigText("Number of files downloaded", "2010Jun", "32767");
    EXPECT_THROW(nextDownloadNameFor(2010, 6), NumberedError);
    EXPECT_EQ(
        SettingsValues::getIniStr(configFileName(), "Number of files downloaded", "2010Jun", ""),
        "32767");
    // With a fresh config the current month's count has three digits, so the name is 4 + 3 + 3
    // characters.
    EXPECT_EQ(nextDownloadName().size(), 10u);
}

// A missing start directory throws 3270. A stored lowercase "no data" counts as missing, while "No
// Data" is returned as it is. Flags are written as "True".
TEST_F(ConfigTest, SettingsAndFlags) {
    try {
        getConfigSetting("Quenlo II Analysis Start Directory");
        FAIL() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 3270);
        EXPECT_EQ(e.source(), "Zandor ini file");
        EXPECT_EQ(e.description(), "Data directory not found");
    }
    writeConfigSetting("Quenlo II Analysis Start Directory", "no data");
    EXPECT_THROW(getConfigSetting("Quenlo II Analysis Start Directory"), NumberedError);
    writeConfigSetting("Quenlo II Analysis Start Directory", "No Data");
    EXPECT_EQ(getConfigSetting("Quenlo II Analysis Start Directory"), "No Data");

    writeConfigFlag("opts", "a", true);
    writeConfigFlag("opts", "b", false);
    EXPECT_EQ(SettingsValues::getIniStr(configFileName(), "opts", "a", ""), "True");
    EXPECT_TRUE(configSettingTrue("opts", "a"));
    EXPECT_FALSE(configSettingTrue("opts", "b"));
    EXPECT_FALSE(configSettingTrue("opts", "absent"));
}

// The cases run in order on one config, so the absent case must come first. Without a setting the
// size is 1024 by 768. A width of 2500 is cut to 2000, and a set width gives height 0.
TEST_F(ConfigTest, JpegWidthSetting) {
    const struct {
        const char* value;
        int width;
        int height;
    } cases[] = {{nullptr, 1024, 768}, {"2500", 2000, 0}, {"800", 800, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        if (c.value) {
            writeConfigSetting("jpeg-w", c.value);
        }
        int w = 0, h = 0;
        jpegExportSize(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

} // namespace
