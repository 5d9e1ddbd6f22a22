/*
 * Tests the path helpers in Paths: the folder and name split, cutting a name at its first period,
 * changing an extension, removing a trailing separator, the program folder and file existence.
 * Only '/' is treated as a separator, and each case compares plain strings.
 */
#include "core/base/Paths.h"
#include "core/base/Messages.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Paths;

namespace {

// splitFolderAndName must agree with folderOf and fileNameOnly on every case.
TEST(PathFunctions, SplitAndNameParts) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {{"/data/test.qn2", "/data/", "test.qn2"},
                 {"test.qn2", "", "test.qn2"},
                 {"/data/", "/data/", ""},
                 {"/", "/", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string folder, name;
        splitFolderAndName(c.path, folder, name);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(Paths::folderOf(c.path), c.folder);
        EXPECT_EQ(Paths::fileNameOnly(c.path), c.name);
    }
}

// The one file-name and folder split every reader and writer uses: the folder keeps its
// trailing "/", so that folder + name gives the path back.
TEST(PathFunctions, FileNameAndFolderOnEdgeCases) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {{"", "", ""},
                 {"name", "", "name"},
                 {".hidden", "", ".hidden"},
                 {"/", "/", ""},
                 {"/name", "/", "name"},
                 {"folder/", "folder/", ""},
                 {"a//b", "a//", "b"},
                 {"./x.qn2", "./", "x.qn2"},
                 {"../up/x", "../up/", "x"},
                 {"/home/first.last/set.r01.raw", "/home/first.last/", "set.r01.raw"},
                 {"C:\\data\\x.qn2", "", "C:\\data\\x.qn2"}};
    // Backslashes are not separators, so the whole Windows-style path is treated as a name with no
    // folder, and "a//b" keeps both slashes in its folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.path + "\"");
        EXPECT_EQ(Paths::folderOf(c.path), c.folder);
        EXPECT_EQ(Paths::fileNameOnly(c.path), c.name);
        // Concatenating the two parts must give back the exact input, empty string included.
        EXPECT_EQ(Paths::folderOf(c.path) + Paths::fileNameOnly(c.path), c.path);
    }
}

// Only the file name is cut, so a period in a folder such as "my.data" or ".local" is ignored, and
// "test.r01.bak" loses both of its extensions.
TEST(PathFunctions, BaseCutsTheFileNameAtItsFirstPeriod) {
    const struct {
        const char* path;
        const char* base;
    } cases[] = {{"/data/test.qn2", "/data/test"},
                 {"/home/first.last/.local/test.r01.bak", "/home/first.last/.local/test"},
                 {"/my.data/test", "/my.data/test"},
                 {"test", "test"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(baseBeforeFirstDot(c.path), c.base);
    }
}

// extensionFromFirstDot returns the period along with the extension and "" when there is none.
TEST(PathFunctions, Extensions) {
    EXPECT_EQ(extensionFromFirstDot("test.raw"), ".raw");
    EXPECT_EQ(extensionFromFirstDot("test.plot001"), ".plot001");
    EXPECT_EQ(extensionFromFirstDot("test"), "");
    const struct {
        const char* path;
        const char* ext;
        const char* result;
    } cases[] = {
        {"/data/test.qn2", "cmp", "/data/test.cmp"},   {"/data/test.qn2", "", "/data/test."},
        {"/data/test.qn2", "plot", "/data/test.plo"},  {"/data/test", "raw", "/data/test.raw"},
        {"/my.data/test", "raw", "/my.data/test.raw"}, {"/data/a.b.qn2", "raw", "/data/a.b.raw"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.ext);
        EXPECT_EQ(changeExtension(c.path, c.ext), c.result);
    }
}

TEST(PathFunctions, TrailingSeparatorAndFileExistence) {
    // A trailing "/" is removed and a path without one comes back unchanged.
    EXPECT_EQ(Paths::noTrailingBackslash("/data/"), "/data");
    EXPECT_EQ(Paths::noTrailingBackslash("/data"), "/data");
    const std::string folder = Paths::programFolder();
    ASSERT_FALSE(folder.empty());
    // The program folder ends in "/", like the folders returned by folderOf.
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    TempDir dir;
    writeBytes(dir.file(".hidden"), "x");
    EXPECT_TRUE(Paths::fileExists(dir.file(".hidden")));
    // fileExists is true for a dot-named file but false for a folder and for a missing path.
    EXPECT_FALSE(Paths::fileExists(dir.path()));
    EXPECT_FALSE(Paths::fileExists(dir.file("absent")));
}

} // namespace
