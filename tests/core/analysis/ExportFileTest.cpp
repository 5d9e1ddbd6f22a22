/*
 * Checks that ExportFile writes into a temporary file in the target's folder and replaces the
 * target only when commit is called. The tests also check that an uncommitted file is removed when
 * it goes out of scope, and that an outside writer can fill the temporary file after
 * releaseForWriter. Failures in the constructor or in commit throw NumberedError.
 */
#include "core/analysis/ExportFile.h"

#include "core/base/NumberedError.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Counts only the folder's direct entries, so a subfolder counts as one entry whatever it holds.
std::size_t entries(const std::string& folder) {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) {
        ++n;
    }
    return n;
}

TEST(ExportFile, AppearsUnderItsNameOnlyWhenCommitted) {
    TempDir dir;
    const std::string name = dir.file("out.txt");
    writeBytes(name, "old");
    {
        ExportFile file(name);
        file.write("new ");
        file.write(std::string("text"));
        EXPECT_EQ(readBytes(name), "old");
        // The two entries are the untouched old file and the temporary file beside it.
        EXPECT_EQ(entries(dir.path()), 2u);
        EXPECT_EQ(fs::path(file.temporaryName()).parent_path(), fs::path(dir.path()));
        file.commit();
    }
    // Leaving the scope after commit leaves no temporary file; only the committed target remains.
    EXPECT_EQ(readBytes(name), "new text");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ExportFile, AnUncommittedFileLeavesNothing) {
    TempDir dir;
    {
        ExportFile file(dir.file("out.txt"));
        file.write("half");
    }
    EXPECT_EQ(entries(dir.path()), 0u);
}

TEST(ExportFile, WriterByNameFillsTheTemporaryFile) {
    TempDir dir;
    ExportFile file(dir.file("book.xlsx"));
    file.releaseForWriter();
    writeBytes(file.temporaryName(), "zip");
    file.commit();
    EXPECT_EQ(readBytes(dir.file("book.xlsx")), "zip");
}

TEST(ExportFile, FailuresAreNumberedErrors) {
    TempDir dir;
    // Constructing an ExportFile whose folder does not exist already throws, before anything is
    // written.
    EXPECT_THROW(ExportFile(dir.file("missing/out.txt")), NumberedError);
    fs::create_directory(dir.file("taken"));
    fs::create_directory(dir.file("taken/inside"));
    ExportFile file(dir.file("taken"));
    file.write("x");
    // A folder of that name that is not empty cannot be replaced.
    EXPECT_THROW(file.commit(), NumberedError);
    // The failed commit leaves only the "taken" folder, so the temporary file is removed again.
    EXPECT_EQ(entries(dir.path()), 1u);
}

} // namespace
