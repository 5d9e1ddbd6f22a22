/*
 * Tests Compress_Vista in two roles: running a separate compression program on one file, and
 * copying a data set's files to a new name with or without compression. The fixture gives each
 * test a temporary home with src and dst folders and points XDG_DOCUMENTS_DIR into it. It also
 * sets the compression program and wait limit through static calls, which TearDown resets so no
 * test inherits another's. makeSet and compressSet build the source set. Results are read from the
 * target folder's listing, the set file's flags, the configuration file's Compression entries and
 * the messages the scripted screen recorded.
 */
#include "compression/Compress_Vista.h"
#include "compression/CmpFile.h"
#include "settings/IniFile.h"
#include "settings/ScriptedUserInteraction.h"
#include "settings/ZandorIni_Utils.h"
#include "settings/iniFunctions.h"
#include "tests/compression/CmpSamples.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using Kind = ScriptedUserInteraction::Kind;

namespace {

// Padded with 32 spaces before and 34 after; recorded messages must match this exactly, padding
// included.
const std::string Finished = std::string(32, ' ') + "Copying Finished" + std::string(34, ' ');
// Shown when a copy fails; its CR LF and spacing are compared byte for byte.
const std::string NotSaved = "     Error - Data not saved.  \r\nDisk may be full or unavailable";
// Expected when the compression program cannot be run: the missing-program case and the copy that
// falls back to the raw file both record it.
const std::string TooDeep =
    "There were too many subdirectories in the data file name to allow compression.\r\n"
    "The data file has been stored in an uncompressed format.\r\n"
    "To compress the data, try using the 'data' subdirectory of Pellam.";

// A program configuration file of its own, the real compression program, a scripted screen.
class CompressVista : public ::testing::Test {
protected:
    // Each test starts with its own docs path, empty src and dst folders, QN2_EXPANDV as the
    // program and a wait limit of 60000.
    void SetUp() override {
        ::setenv("XDG_DOCUMENTS_DIR", home.file("docs").c_str(), 1);
        Compress_Vista::SetCompressionProgram(QN2_EXPANDV);
        Compress_Vista::SetProgramWaitLimit(60000);
        fs::create_directory(home.file("src"));
        fs::create_directory(home.file("dst"));
    }
    // The program and wait limit outlive the fixture, so they go back to their starting values;
    // otherwise a script path or the 500 limit of one test would carry into the next.
    void TearDown() override {
        Compress_Vista::SetCompressionProgram("");
        Compress_Vista::SetProgramWaitLimit(60000);
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
    std::string config(const char* key) {
        // "absent" is the fallback, so a key the run never wrote reads as "absent" rather than as
        // an empty value.
        return iniFunctions::sGetIniStr(ZandorIni_Utils::sConfigFileName(), "Compression", key,
                                        "absent");
    }
    // A program of our own: a shell script with the given body.
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = home.file(name);
        // Mode 0755 makes the script executable so its path can be set as the compression program.
        writeFile(path, Bytes(body.begin(), body.end()));
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // src/t1 with a set file, raw data file, plot file and removed-point file.
    void makeSet(const std::string& cmpToRawDone = "") {
        set = home.file("src/t1.qn2");
        IniFile::writeValue(set, "settings", "FileComment", "shot");
        // An empty argument leaves CmpToRawDone out of the set file altogether; a value such as
        // "T" plants a stale flag.
        if (!cmpToRawDone.empty()) {
            IniFile::writeValue(set, "settings", "CmpToRawDone", cmpToRawDone);
        }
        // Kept in the fixture so copies and expansions can be compared with it byte for byte.
        raw = modelRawFile(1.0);
        writeFile(home.file("src/t1.raw"), raw);
        writeFile(home.file("src/t1.plot001"), Bytes{'p'});
        writeFile(home.file("src/t1.r00"), Bytes{'r'});
    }
    // Turns src/t1 into a compressed set: t1.cmp in place of t1.raw.
    void compressSet() {
        // Compresses with CmpFile directly, not through the program, so building the compressed
        // source does not depend on the code under test.
        ASSERT_EQ(CmpFile::compressFile(home.file("src/t1.raw"), home.file("src/t1.cmp")),
                  CmpError::None);
        fs::remove(home.file("src/t1.raw"));
        // With t1.raw gone, the set file must say its data is compressed.
        IniFile::writeValue(set, "settings", "RawFileCompressed", "T");
    }
    std::string flag(const std::string& setFile, const char* key) {
        return iniFunctions::sGetIniStr(setFile, "settings", key, "absent");
    }

    TempDir home;
    ScriptedUserInteraction ui;
    std::string set;
    Bytes raw;
};

// Round trip through the program. The configuration file's Compression section must record source,
// target, Done=True and Error=False after compressing to a name with a blank. Expanding that file
// must then give back the raw bytes.
TEST_F(CompressVista, ProgramConvertsBothWaysThroughTheExchange) {
    makeSet();
    const std::string cmp = home.file("dst/with blank.cmp");
    const std::string back = home.file("dst/with blank.raw");
    ASSERT_TRUE(Compress_Vista::bCompressByProgram(home.file("src/t1.raw"), cmp));
    EXPECT_EQ(config("source"), home.file("src/t1.raw"));
    EXPECT_EQ(config("target"), cmp);
    EXPECT_EQ(config("Done"), "True");
    EXPECT_EQ(config("Error"), "False");
    ASSERT_TRUE(Compress_Vista::bExpandByProgram(cmp, back));
    EXPECT_EQ(readFile(back), raw);
    // A run whose source and target are the same file is refused.
    EXPECT_FALSE(Compress_Vista::bCompressByProgram(back, back));
    // Successful runs show nothing to the user.
    EXPECT_TRUE(ui.messages().empty());
}

// Every way a run can go wrong ends in failure, in bounded time, with no target left behind.
TEST_F(CompressVista, FailedRunsLeaveNoTarget) {
    makeSet();
    // 3000 seeded random bytes named .cmp give the expansion a file that is not valid compressed
    // data.
    writeFile(home.file("src/bad.cmp"), randomBytes(3000, 2));
    // Each case names the program, the direction, the source and the messages the screen must
    // record; of these cases, only the missing program shows TooDeep.
    const struct {
        const char* name;
        std::string program;
        bool compress;
        std::string source;
        std::vector<std::string> messages;
    } cases[] = {
        {"program missing", home.file("nothing-here"), true, home.file("src/t1.raw"), {TooDeep}},
        {"program leaves without Done",
         script("quits", "#!/bin/sh\nexit 0\n"),
         true,
         home.file("src/t1.raw"),
         {}},
        {"program never finishes",
         script("hangs", "#!/bin/sh\nexec sleep 30\n"),
         true,
         home.file("src/t1.raw"),
         {}},
        {"damaged compressed file", QN2_EXPANDV, false, home.file("src/bad.cmp"), {}},
        {"source missing", QN2_EXPANDV, true, home.file("src/none.raw"), {}},
    };
    // Lowered so the script that sleeps 30 is cut off well within the 20-second bound checked
    // below.
    Compress_Vista::SetProgramWaitLimit(500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each comparison sees only that case's messages.
        ui.clear();
        Compress_Vista::SetCompressionProgram(c.program);
        const std::string target = home.file(c.compress ? "dst/out.cmp" : "dst/out.raw");
        const auto start = std::chrono::steady_clock::now();
        const bool ok = c.compress ? Compress_Vista::bCompressByProgram(c.source, target)
                                   : Compress_Vista::bExpandByProgram(c.source, target);
        EXPECT_FALSE(ok);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(ui.messages(), c.messages);
    }
    // None of the failed runs may touch the set's own raw file.
    EXPECT_EQ(readFile(home.file("src/t1.raw")), raw);
}

TEST_F(CompressVista, CopyWithoutConversion) {
    makeSet();
    // t1.raw.bak belongs to t1 and must arrive as t2.raw.bak.
    writeFile(home.file("src/t1.raw.bak"), Bytes{'b'});
    writeFile(home.file("src/t10.raw"), Bytes{'x'}); // another set: not part of t1
    int introShown = 0;
    // The callback passed last runs once per copy, counted by introShown.
    ASSERT_TRUE(Compress_Vista::CopyDataSetFiles(false, false, home.file("src/t1"), "t2",
                                                 home.file("dst/"), [&] { ++introShown; }));
    EXPECT_EQ(filesIn(home.file("dst")),
              (std::vector<std::string>{"t2.plot001", "t2.qn2", "t2.r00", "t2.raw", "t2.raw.bak"}));
    EXPECT_EQ(readFile(home.file("dst/t2.raw")), raw);
    EXPECT_EQ(readFile(home.file("dst/t2.raw.bak")), Bytes{'b'});
    // Without conversion the set file goes across as it is, so RawFileCompressed stays absent.
    EXPECT_EQ(flag(home.file("dst/t2.qn2"), "RawFileCompressed"), "absent");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{Finished});
    const auto progress = ui.texts(Kind::BottomMessage);
    // One progress line per file, numbered in copy order, then an empty text that clears the
    // bottom line.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Copying file 1", "Copying file 2", "Copying file 3",
                                        "Copying file 4", "Copying file 5", ""}));
    EXPECT_EQ(introShown, 1);
}

// Compressing marks the copy compressed and not yet expanded, whatever the source said.
TEST_F(CompressVista, CopyWithCompression) {
    // "" leaves CmpToRawDone out of the source and "T" plants a stale value; the copy must say "F"
    // either way.
    for (const std::string stale : {"", "T"}) {
        SCOPED_TRACE("CmpToRawDone of the source: " + stale);
        // Folders are rebuilt each pass so the first pass's t2 files cannot block the second copy.
        fs::remove_all(home.file("src"));
        fs::remove_all(home.file("dst"));
        fs::create_directory(home.file("src"));
        fs::create_directory(home.file("dst"));
        ui.clear();
        makeSet(stale);
        ASSERT_TRUE(Compress_Vista::CopyDataSetFiles(true, false, home.file("src/t1"), "t2",
                                                     home.file("dst")));
        EXPECT_EQ(filesIn(home.file("dst")),
                  (std::vector<std::string>{"t2.cmp", "t2.plot001", "t2.qn2", "t2.r00"}));
        const std::string t2 = home.file("dst/t2.qn2");
        EXPECT_EQ(flag(t2, "RawFileCompressed"), "T");
        EXPECT_EQ(flag(t2, "CmpToRawDone"), "F");
        EXPECT_EQ(flag(t2, "FileComment"), "shot");
        // Shows the data really went through compression: the .cmp copy is under a quarter of the
        // raw file's size.
        EXPECT_LT(fs::file_size(home.file("dst/t2.cmp")), raw.size() / 4);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{Finished});
        // The fifth file's progress line names the compression in place of a number.
        EXPECT_EQ(ui.texts(Kind::BottomMessage),
                  (std::vector<std::string>{"Copying file 1", "Copying file 2", "Copying file 3",
                                            "Copying file 4",
                                            "Copying files - Compressing data file", ""}));
        // The compressed copy expands to the source's raw data file, byte for byte.
        ASSERT_EQ(CmpFile::expandFile(home.file("dst/t2.cmp"), home.file("dst/check.raw")),
                  CmpError::None);
        EXPECT_EQ(readFile(home.file("dst/check.raw")), raw);
    }
}

TEST_F(CompressVista, CopyOfACompressedSet) {
    makeSet();
    compressSet();
    const Bytes cmp = readFile(home.file("src/t1.cmp"));
    // Without "Compress File": the program expands it into the copy.
    ASSERT_TRUE(
        Compress_Vista::CopyDataSetFiles(false, true, home.file("src/t1"), "t2", home.file("dst")));
    EXPECT_EQ(filesIn(home.file("dst")),
              (std::vector<std::string>{"t2.plot001", "t2.qn2", "t2.r00", "t2.raw"}));
    EXPECT_EQ(readFile(home.file("dst/t2.raw")), raw);
    EXPECT_EQ(flag(home.file("dst/t2.qn2"), "RawFileCompressed"), "F");
    // With it: the compressed file goes along unchanged, the flag is not written.
    ASSERT_TRUE(
        Compress_Vista::CopyDataSetFiles(true, true, home.file("src/t1"), "t3", home.file("dst")));
    // t3.cmp must be byte-identical to the source's compressed file.
    EXPECT_EQ(readFile(home.file("dst/t3.cmp")), cmp);
    EXPECT_FALSE(fs::exists(home.file("dst/t3.raw")));
    // This "T" is the source's own value, carried over in the copied set file.
    EXPECT_EQ(flag(home.file("dst/t3.qn2"), "RawFileCompressed"), "T");
    // Each successful copy ends with one Finished message.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{Finished, Finished}));
}

// A source that was expanded has both files; its copy gets one raw data file, the expansion's.
TEST_F(CompressVista, CopyOfAnExpandedSetWritesTheRawFileOnce) {
    makeSet();
    compressSet();
    // The expanded state: the raw file back beside t1.cmp and CmpToRawDone set to "T".
    writeFile(home.file("src/t1.raw"), raw);
    IniFile::writeValue(set, "settings", "CmpToRawDone", "T");
    ASSERT_TRUE(
        Compress_Vista::CopyDataSetFiles(false, true, home.file("src/t1"), "t2", home.file("dst")));
    EXPECT_EQ(readFile(home.file("dst/t2.raw")), raw);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{Finished});
}

// Without the program the data file is stored uncompressed, as the message says.
TEST_F(CompressVista, CopyWithoutTheProgramStoresTheRawFile) {
    makeSet();
    // A path with no file there stands for a program that cannot be run.
    Compress_Vista::SetCompressionProgram(home.file("nothing-here"));
    ASSERT_TRUE(
        Compress_Vista::CopyDataSetFiles(true, false, home.file("src/t1"), "t2", home.file("dst")));
    EXPECT_EQ(filesIn(home.file("dst")),
              (std::vector<std::string>{"t2.plot001", "t2.qn2", "t2.r00", "t2.raw"}));
    EXPECT_EQ(readFile(home.file("dst/t2.raw")), raw);
    EXPECT_EQ(flag(home.file("dst/t2.qn2"), "RawFileCompressed"), "F");
    // TooDeep comes first, then the copy still finishes with the raw file stored.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{TooDeep, Finished}));
}

// No file of the target is ever overwritten; a failed copy takes away what it wrote.
TEST_F(CompressVista, CopyNeverOverwritesAndCleansUpAfterFailure) {
    makeSet();
    // Each case puts one file holding "mine" at a name the copy would use. A .raw with compression
    // and a .cmp without show that either data file name blocks the copy, whichever form would be
    // written.
    const struct {
        const char* existing;
        bool compress;
    } cases[] = {{"t2.plot001", false},
                 {"t2.r00", true},
                 {"t2.raw", true},
                 {"t2.cmp", false},
                 {"t2.qn2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        ui.clear();
        writeFile(home.file(std::string("dst/") + c.existing), Bytes{'m', 'i', 'n', 'e'});
        EXPECT_FALSE(Compress_Vista::CopyDataSetFiles(c.compress, false, home.file("src/t1"), "t2",
                                                      home.file("dst")));
        // Only the pre-existing file remains: nothing of the failed copy is left, and that file
        // keeps its bytes.
        EXPECT_EQ(filesIn(home.file("dst")), std::vector<std::string>{c.existing});
        EXPECT_EQ(readFile(home.file(std::string("dst/") + c.existing)),
                  (Bytes{'m', 'i', 'n', 'e'}));
        EXPECT_EQ(ui.lastOf(Kind::Message), NotSaved);
        // The last dialog shown is the warning that carries NotSaved.
        EXPECT_EQ(ui.shown().back().title, "  Warning");
        // Removed so the next case starts from an empty dst.
        fs::remove(home.file(std::string("dst/") + c.existing));
    }
    // The compression fails half-way: nothing of the copy stays.
    Compress_Vista::SetCompressionProgram(script("quits", "#!/bin/sh\nexit 0\n"));
    ui.clear();
    EXPECT_FALSE(
        Compress_Vista::CopyDataSetFiles(true, false, home.file("src/t1"), "t2", home.file("dst")));
    // Every file the copy made before the compression failed has been taken away again.
    EXPECT_TRUE(filesIn(home.file("dst")).empty());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{NotSaved});
    // A target folder that does not exist.
    EXPECT_FALSE(Compress_Vista::CopyDataSetFiles(false, false, home.file("src/t1"), "t2",
                                                  home.file("none")));
    // A missing target folder fails the copy and leaves the source set's four files as they were.
    EXPECT_EQ(filesIn(home.file("src")),
              (std::vector<std::string>{"t1.plot001", "t1.qn2", "t1.r00", "t1.raw"}));
}

TEST_F(CompressVista, TargetChecks) {
    makeSet();
    // An empty x.cmp is enough: any one of the three extensions existing makes the check true.
    writeFile(home.file("dst/x.cmp"), Bytes{});
    EXPECT_TRUE(Compress_Vista::bAnyTargetFileExists(home.file("dst/x"), ".qn2", ".raw", ".cmp"));
    EXPECT_FALSE(Compress_Vista::bAnyTargetFileExists(home.file("dst/y"), ".qn2", ".raw", ".cmp"));
    // Names come in the copy's own order, not sorted: plot file, set file, removed-point file,
    // then .cmp because compression is asked.
    EXPECT_EQ(
        Compress_Vista::TargetFilesOfCopy(true, false, home.file("src/t1"), "n", home.file("dst")),
        (std::vector<std::string>{home.file("dst/n.plot001"), home.file("dst/n.qn2"),
                                  home.file("dst/n.r00"), home.file("dst/n.cmp")}));
    // An existing path comes back unchanged and a missing one as "", so an empty result marks
    // absence.
    EXPECT_EQ(Compress_Vista::sShortPathName(home.file("dst/x.cmp")), home.file("dst/x.cmp"));
    EXPECT_EQ(Compress_Vista::sShortPathName(home.file("dst/none")), "");
    writeFile(home.file("dst/keep"), Bytes{'k'});
    // MakeFileIfMissing creates only absent files; keep's content "k" survives.
    Compress_Vista::MakeFileIfMissing(home.file("dst/keep"));
    Compress_Vista::MakeFileIfMissing(home.file("dst/new"));
    EXPECT_EQ(readFile(home.file("dst/keep")), Bytes{'k'});
    EXPECT_TRUE(fs::exists(home.file("dst/new")));
}

} // namespace
