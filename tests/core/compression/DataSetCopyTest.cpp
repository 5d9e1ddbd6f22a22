/*
 * Tests copying a data set (a set file, a raw or compressed data file, plot files and
 * removed-point files) to a new name in a target folder. They also test the external compression
 * program, which converts data through an exchange in the program configuration file. Each fixture
 * gets a temporary home whose docs folder is exported as XDG_DOCUMENTS_DIR, services that run the
 * QN2_EXPANDV program, and a scripted user interaction that records every message and bottom-line
 * text. A test builds the source with makeSet and, if needed, compressSet, then overrides the
 * program or wait time for a scope with ScopedServices. It calls DataSetCopy or CompressionProgram
 * and compares the target listing, file bytes, set-file flags and recorded messages; failures must
 * leave nothing in the target and must name their cause.
 */
#include "core/compression/DataSetCopy.h"
#include "core/compression/CompressionProgram.h"
#include "core/codec/CmpFile.h"
#include "core/base/FileLock.h"
#include "core/base/IniFile.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/Services.h"
#include "core/base/UserFolders.h"
#include "core/base/SettingsValues.h"
#include "tests/core/codec/CmpSamples.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using Kind = ScriptedUserInteraction::Kind;

namespace {

// The services in force with another compression program.
Services withProgram(const std::string& program) {
    // Starts from the services now in force, so a wait time set by an enclosing ScopedServices
    // carries over and only the program changes; FailedRunsLeaveNoTarget relies on this to keep
    // its 500 ms wait.
    Services s = services();
    s.compressionProgram = program;
    return s;
}

// The completion message is compared byte for byte, so the 32 blanks before it and the 34 after it
// matter.
const std::string Finished = std::string(32, ' ') + "Copying Finished" + std::string(34, ' ');
// Every failed copy shows this text, then "\r\n", then its cause; the tests build the expected
// message the same way.
const std::string NotSaved = "     Error - Data not saved.  \r\nDisk may be full or unavailable";
// Shown when the compression program cannot be run; the copy still succeeds with the data file
// uncompressed, as CopyWithoutTheProgramStoresTheRawFile expects.
const std::string TooDeep =
    "There were too many subdirectories in the data file name to allow compression.\r\n"
    "The data file has been stored in an uncompressed format.\r\n"
    "To compress the data, try using the 'data' subdirectory of Pellam.";

// A program configuration file of its own, the real compression program, a scripted screen.
class DataSetCopyTest : public ::testing::Test {
protected:
    // The documents folder must point into the temporary home before anything reads the program
    // configuration file, so each test gets its own exchange file.
    void SetUp() override {
        ::setenv("XDG_DOCUMENTS_DIR", home.file("docs").c_str(), 1);
        // The real program with a 60-second wait stays in force for the whole test; tests that
        // need another program or a shorter wait stack a ScopedServices on top of it.
        Services real = withProgram(QN2_EXPANDV);
        real.compressionWaitMs = 60000;
        // Held in an optional so that TearDown can end its scope with reset before the environment
        // variable is removed.
        expandv.emplace(real);
        // makeSet writes into src, and most copies target dst, so both folders must exist before
        // any test body runs.
        fs::create_directory(home.file("src"));
        fs::create_directory(home.file("dst"));
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: the services scope ends first, then the environment
        // variable goes.
        expandv.reset();
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
    // Reads a key from the Compression section of the exchange file; the "absent" default tells a
    // missing key apart from an empty value.
    std::string config(const char* key) {
        return SettingsValues::getIniStr(UserFolders::configFileName(), "Compression", key,
                                        "absent");
    }
    // A program of our own: a shell script with the given body.
    std::string script(const std::string& name, const std::string& body) {
        // Scripts live in the temporary home, so they vanish with it.
        const std::string path = home.file(name);
        // The body is written byte for byte, so the "#!/bin/sh" line must come first for the
        // script to run as a program.
        writeFile(path, Bytes(body.begin(), body.end()));
        ::chmod(path.c_str(), 0755);
        // Mode 0755 has been applied by now, so the returned path can be passed straight to
        // withProgram as the compression program.
        return path;
    }
    // src/t1 with a set file, raw data file, plot file and removed-point file.
    void makeSet(const std::string& cmpToRawDone = "") {
        // Kept in the member so that compressSet and the tests can set flags on the source set
        // file later.
        set = home.file("src/t1.qn2");
        IniFile::writeValue(set, "settings", "FileComment", "shot");
        // An empty argument leaves the CmpToRawDone key out entirely, rather than writing it with
        // an empty value.
        if (!cmpToRawDone.empty()) {
            IniFile::writeValue(set, "settings", "CmpToRawDone", cmpToRawDone);
        }
        // Kept so copies and expansions can be compared with the source data byte for byte.
        raw = modelRawFile(1.0);
        writeFile(home.file("src/t1.raw"), raw);
        // The plot and removed-point files hold one byte each; only their presence and names
        // matter to the copy.
        writeFile(home.file("src/t1.plot001"), Bytes{'p'});
        writeFile(home.file("src/t1.r00"), Bytes{'r'});
    }
    // Turns src/t1 into a compressed set: t1.cmp in place of t1.raw.
    void compressSet() {
        // A failing ASSERT here returns only from compressSet, not from the test, so the calling
        // test keeps running.
        ASSERT_EQ(CmpFile::compressFile(home.file("src/t1.raw"), home.file("src/t1.cmp")),
                  CmpError::None);
        // Removing the raw file leaves t1.cmp as the only data file, which is what a compressed
        // set looks like.
        fs::remove(home.file("src/t1.raw"));
        // The flag marks the set as compressed; the tests' copies with the compressed argument set
        // to true match it.
        IniFile::writeValue(set, "settings", "RawFileCompressed", "T");
    }
    // Reads from the settings section of any set file, source or copy, with "absent" for a missing
    // key.
    std::string flag(const std::string& setFile, const char* key) {
        return SettingsValues::getIniStr(setFile, "settings", key, "absent");
    }

    // Provides every path used by the tests through file(); src, dst and docs all sit below it.
    TempDir home;
    // Records what the code under test shows: messages(), texts by kind, lastOf and shown() with
    // titles; clear() resets it between cases.
    ScriptedUserInteraction ui;
    std::optional<ScopedServices> expandv;
    std::string set;
    Bytes raw;
};

// The target name contains a blank, to check that such paths pass through the exchange file
// unchanged.
TEST_F(DataSetCopyTest, ProgramConvertsBothWaysThroughTheExchange) {
    makeSet();
    const std::string cmp = home.file("dst/with blank.cmp");
    const std::string back = home.file("dst/with blank.raw");
    ASSERT_TRUE(CompressionProgram::compressByProgram(home.file("src/t1.raw"), cmp));
    // After a run, the exchange file still holds the source and target the program was given, and
    // its report: Done=True, Error=False.
    EXPECT_EQ(config("source"), home.file("src/t1.raw"));
    EXPECT_EQ(config("target"), cmp);
    EXPECT_EQ(config("Done"), "True");
    EXPECT_EQ(config("Error"), "False");
    ASSERT_TRUE(CompressionProgram::expandByProgram(cmp, back));
    // The round trip through the program reproduces the raw data file exactly.
    EXPECT_EQ(readFile(back), raw);
    // A conversion whose source and target are the same file fails.
    EXPECT_FALSE(CompressionProgram::compressByProgram(back, back));
    // A successful conversion shows no messages.
    EXPECT_TRUE(ui.messages().empty());
}

// Every way a run can go wrong ends in failure, in bounded time, with no target left behind.
TEST_F(DataSetCopyTest, FailedRunsLeaveNoTarget) {
    // Only the missing program shows a message (TooDeep); the other failures stay silent at this
    // level and report through the result alone.
    makeSet();
    // Random bytes stand in for a compressed file the program cannot expand.
    writeFile(home.file("src/bad.cmp"), randomBytes(3000, 2));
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
    // A 500 ms wait bounds the run of the hanging script, which sleeps for 30 s; the 20-second
    // check below would fail if the wait were not applied.
    Services shortWait = services();
    shortWait.compressionWaitMs = 500;
    // Installed before the loop, so that each withProgram inside the loop copies this shortened
    // wait.
    const ScopedServices waitShort(shortWait);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the message check compares only this case's output.
        ui.clear();
        const ScopedServices program(withProgram(c.program));
        // The target's extension follows the direction: .cmp when compressing, .raw when
        // expanding.
        const std::string target = home.file(c.compress ? "dst/out.cmp" : "dst/out.raw");
        const auto start = std::chrono::steady_clock::now();
        // The ternary picks compression or expansion according to the case.
        const bool ok = c.compress ? CompressionProgram::compressByProgram(c.source, target)
                                   : CompressionProgram::expandByProgram(c.source, target);
        EXPECT_FALSE(ok);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        // No case may leave a partial target, including the hanging program, which must be stopped
        // before its target is removed.
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(ui.messages(), c.messages);
    }
    // No failing case touched the source raw data file.
    EXPECT_EQ(readFile(home.file("src/t1.raw")), raw);
}

// A copy without conversion renames every file of the set and leaves the data file raw.
TEST_F(DataSetCopyTest, CopyWithoutConversion) {
    makeSet();
    // t1.raw.bak begins with the set's name and a dot, so it is copied as t2.raw.bak, while
    // t10.raw only shares the letters t1 and must stay behind.
    writeFile(home.file("src/t1.raw.bak"), Bytes{'b'});
    writeFile(home.file("src/t10.raw"), Bytes{'x'}); // another set: not part of t1
    int introShown = 0;
    // The target folder is given here with a trailing slash and elsewhere without one; both must
    // work. The callback must run exactly once per copy.
    ASSERT_TRUE(DataSetCopy::copyDataSetFiles(false, false, home.file("src/t1"), "t2",
                                                 home.file("dst/"), [&] { ++introShown; }));
    // filesIn returns names in sorted order, so the expected list is alphabetical, not in copy
    // order.
    EXPECT_EQ(filesIn(home.file("dst")),
              (std::vector<std::string>{"t2.plot001", "t2.qn2", "t2.r00", "t2.raw", "t2.raw.bak"}));
    EXPECT_EQ(readFile(home.file("dst/t2.raw")), raw);
    EXPECT_EQ(readFile(home.file("dst/t2.raw.bak")), Bytes{'b'});
    // Without conversion the set file is copied as it was, so no compression flag appears.
    EXPECT_EQ(flag(home.file("dst/t2.qn2"), "RawFileCompressed"), "absent");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{Finished});
    // Five files give five progress texts; the final empty text clears the bottom line.
    const auto progress = ui.texts(Kind::BottomMessage);
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Copying file 1", "Copying file 2", "Copying file 3",
                                        "Copying file 4", "Copying file 5", ""}));
    EXPECT_EQ(introShown, 1);
}

// Compressing marks the copy compressed and not yet expanded, whatever the source said.
TEST_F(DataSetCopyTest, CopyWithCompression) {
    // The source is tested both without CmpToRawDone and with a stale "T", and the copy must write
    // "F" both times.
    for (const std::string stale : {"", "T"}) {
        SCOPED_TRACE("CmpToRawDone of the source: " + stale);
        // Both folders are rebuilt because the second run would otherwise find t2 files left by
        // the first and refuse the copy.
        fs::remove_all(home.file("src"));
        fs::remove_all(home.file("dst"));
        fs::create_directory(home.file("src"));
        fs::create_directory(home.file("dst"));
        ui.clear();
        makeSet(stale);
        ASSERT_TRUE(DataSetCopy::copyDataSetFiles(true, false, home.file("src/t1"), "t2",
                                                     home.file("dst")));
        EXPECT_EQ(filesIn(home.file("dst")),
                  (std::vector<std::string>{"t2.cmp", "t2.plot001", "t2.qn2", "t2.r00"}));
        const std::string t2 = home.file("dst/t2.qn2");
        EXPECT_EQ(flag(t2, "RawFileCompressed"), "T");
        // The copy has not been expanded yet, whatever the source said.
        EXPECT_EQ(flag(t2, "CmpToRawDone"), "F");
        EXPECT_EQ(flag(t2, "FileComment"), "shot");
        // The model raw data compresses to less than a quarter of its size, which shows the data
        // file really went through compression.
        EXPECT_LT(fs::file_size(home.file("dst/t2.cmp")), raw.size() / 4);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{Finished});
        // The data file is handled last: four files are copied, and the fifth step shows the
        // compression text instead of "Copying file 5".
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

// A compressed source is either expanded into the copy or carried over compressed, depending on
// the first argument.
TEST_F(DataSetCopyTest, CopyOfACompressedSet) {
    makeSet();
    compressSet();
    // Kept to show that the second copy carries the compressed file over unchanged.
    const Bytes cmp = readFile(home.file("src/t1.cmp"));
    // Without "Compress File": the program expands it into the copy.
    ASSERT_TRUE(
        DataSetCopy::copyDataSetFiles(false, true, home.file("src/t1"), "t2", home.file("dst")));
    EXPECT_EQ(filesIn(home.file("dst")),
              (std::vector<std::string>{"t2.plot001", "t2.qn2", "t2.r00", "t2.raw"}));
    EXPECT_EQ(readFile(home.file("dst/t2.raw")), raw);
    // After expansion the copy's set file is marked uncompressed.
    EXPECT_EQ(flag(home.file("dst/t2.qn2"), "RawFileCompressed"), "F");
    // With it: the compressed file goes along unchanged, the flag is not written.
    ASSERT_TRUE(
        DataSetCopy::copyDataSetFiles(true, true, home.file("src/t1"), "t3", home.file("dst")));
    EXPECT_EQ(readFile(home.file("dst/t3.cmp")), cmp);
    EXPECT_FALSE(fs::exists(home.file("dst/t3.raw")));
    // The copy keeps the source's "T", because the compressed file was carried over as it was.
    EXPECT_EQ(flag(home.file("dst/t3.qn2"), "RawFileCompressed"), "T");
    // The recorder is not cleared between the two copies, so it holds both completion messages.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{Finished, Finished}));
}

// A source that was expanded has both files; its copy gets one raw data file, the expansion's.
TEST_F(DataSetCopyTest, CopyOfAnExpandedSetWritesTheRawFileOnce) {
    makeSet();
    compressSet();
    // An expanded set has both t1.cmp and t1.raw, with CmpToRawDone=T.
    writeFile(home.file("src/t1.raw"), raw);
    IniFile::writeValue(set, "settings", "CmpToRawDone", "T");
    ASSERT_TRUE(
        DataSetCopy::copyDataSetFiles(false, true, home.file("src/t1"), "t2", home.file("dst")));
    // The copy succeeds and its single t2.raw holds the source data, so the raw file and the
    // expansion do not collide on the same name.
    EXPECT_EQ(readFile(home.file("dst/t2.raw")), raw);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{Finished});
}

// Without the program the data file is stored uncompressed, as the message says.
TEST_F(DataSetCopyTest, CopyWithoutTheProgramStoresTheRawFile) {
    makeSet();
    // The program path does not exist, so compression cannot run.
    const ScopedServices program(withProgram(home.file("nothing-here")));
    ASSERT_TRUE(
        DataSetCopy::copyDataSetFiles(true, false, home.file("src/t1"), "t2", home.file("dst")));
    EXPECT_EQ(filesIn(home.file("dst")),
              (std::vector<std::string>{"t2.plot001", "t2.qn2", "t2.r00", "t2.raw"}));
    EXPECT_EQ(readFile(home.file("dst/t2.raw")), raw);
    // The copy's set file says uncompressed, matching the raw file that was actually stored.
    EXPECT_EQ(flag(home.file("dst/t2.qn2"), "RawFileCompressed"), "F");
    // The missing program is reported, but the copy still finishes.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{TooDeep, Finished}));
}

// No file of the target is ever overwritten; a failed copy takes away what it wrote.
TEST_F(DataSetCopyTest, CopyNeverOverwritesAndCleansUpAfterFailure) {
    // Each case puts one file under a target name. t2.raw blocks even a compressing copy, and
    // t2.cmp blocks even a plain one, so a file is refused whichever data file the copy would
    // write.
    makeSet();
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
        // The content "mine" is checked afterwards to prove the existing file was not overwritten.
        writeFile(home.file(std::string("dst/") + c.existing), Bytes{'m', 'i', 'n', 'e'});
        EXPECT_FALSE(DataSetCopy::copyDataSetFiles(c.compress, false, home.file("src/t1"), "t2",
                                                      home.file("dst")));
        // Only the pre-existing file remains, so nothing the failed copy wrote is left behind.
        EXPECT_EQ(filesIn(home.file("dst")), std::vector<std::string>{c.existing});
        EXPECT_EQ(readFile(home.file(std::string("dst/") + c.existing)),
                  (Bytes{'m', 'i', 'n', 'e'}));
        // The cause names the full path of the existing file.
        EXPECT_EQ(ui.lastOf(Kind::Message), NotSaved + "\r\n" +
                                                home.file(std::string("dst/") + c.existing) +
                                                " exists already");
        // The warning title starts with two blanks and is compared exactly.
        EXPECT_EQ(ui.shown().back().title, "  Warning");
        // Removed so the next case finds only its own pre-existing file.
        fs::remove(home.file(std::string("dst/") + c.existing));
    }
    // The compression fails half-way: nothing of the copy stays.
    const ScopedServices program(withProgram(script("quits", "#!/bin/sh\nexit 0\n")));
    ui.clear();
    EXPECT_FALSE(
        DataSetCopy::copyDataSetFiles(true, false, home.file("src/t1"), "t2", home.file("dst")));
    // Files copied before the compression failed are taken away too.
    EXPECT_TRUE(filesIn(home.file("dst")).empty());
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{
                  NotSaved + "\r\nthe compression program ended without finishing the conversion"});
    // A target folder that does not exist.
    EXPECT_FALSE(DataSetCopy::copyDataSetFiles(false, false, home.file("src/t1"), "t2",
                                                  home.file("none")));
    // A target folder that does not exist fails the copy, and the source set keeps exactly its
    // four files.
    EXPECT_EQ(filesIn(home.file("src")),
              (std::vector<std::string>{"t1.plot001", "t1.qn2", "t1.r00", "t1.raw"}));
}

TEST_F(DataSetCopyTest, TargetChecks) {
    makeSet();
    // An empty file is enough: only existence is checked.
    writeFile(home.file("dst/x.cmp"), Bytes{});
    // True when any of the base name's extensions exists; here only .cmp does.
    EXPECT_TRUE(DataSetCopy::anyTargetFileExists(home.file("dst/x"), ".qn2", ".raw", ".cmp"));
    EXPECT_FALSE(DataSetCopy::anyTargetFileExists(home.file("dst/y"), ".qn2", ".raw", ".cmp"));
    // With compression the target list ends with the .cmp data file, after the plot, set and
    // removed-point files.
    EXPECT_EQ(
        DataSetCopy::targetFilesOfCopy(true, false, home.file("src/t1"), "n", home.file("dst")),
        (std::vector<std::string>{home.file("dst/n.plot001"), home.file("dst/n.qn2"),
                                  home.file("dst/n.r00"), home.file("dst/n.cmp")}));
    // An existing file's path comes back unchanged, and a missing one gives an empty string.
    EXPECT_EQ(CompressionProgram::shortPathName(home.file("dst/x.cmp")), home.file("dst/x.cmp"));
    EXPECT_EQ(CompressionProgram::shortPathName(home.file("dst/none")), "");
    writeFile(home.file("dst/keep"), Bytes{'k'});
    // An existing file keeps its content; a missing one is created.
    CompressionProgram::makeFileIfMissing(home.file("dst/keep"));
    CompressionProgram::makeFileIfMissing(home.file("dst/new"));
    EXPECT_EQ(readFile(home.file("dst/keep")), Bytes{'k'});
    EXPECT_TRUE(fs::exists(home.file("dst/new")));
}

// A copy without a usable data file fails with the reason, before anything is written, and
// never waits on what is not a regular file.
TEST_F(DataSetCopyTest, CopyRefusesUnusableDataFiles) {
    // Compresses the set, then overwrites t1.cmp with the given bytes, so the set looks compressed
    // but its data cannot be expanded.
    const auto damage = [&](const Bytes& bytes) {
        compressSet();
        writeFile(home.file("src/t1.cmp"), bytes);
    };
    // Each case replaces this path with something other than a readable regular file.
    const std::string data = home.file("src/t1.raw");
    const struct {
        const char* name;
        std::function<void()> spoil;
        bool compress;
        std::string cause;
    } cases[] = {
        {"missing", [&] { fs::remove(data); }, false, "the data file " + data + " does not exist"},
        {"FIFO",
         [&] {
             // Opening a FIFO for reading blocks until a writer appears, so the copy must refuse
             // it without opening it for reading.
             fs::remove(data);
             ::mkfifo(data.c_str(), 0644);
         },
         true, data + " is a pipe (FIFO), not a regular file"},
        {"folder",
         [&] {
             fs::remove(data);
             // A folder under the data file's name must be reported as a folder.
             fs::create_directory(data);
         },
         false, data + " is a folder, not a regular file"},
        {"dangling link",
         [&] {
             fs::remove(data);
             // The link points to a file that is never made.
             fs::create_symlink(home.file("src/gone.raw"), data);
         },
         false, data + " is a link to a file that does not exist"},
        {"looping link",
         [&] {
             fs::remove(data);
             // A link to itself, so resolving it loops.
             fs::create_symlink(data, data);
         },
         true, data + " is a link that loops"},
        {"device",
         [&] {
             fs::remove(data);
             // Reading /dev/zero never reaches an end, so it must be refused as a device rather
             // than copied.
             fs::create_symlink("/dev/zero", data);
         },
         false, data + " is a character device, not a regular file"},
        {"truncated compressed file, expanding",
         [&] {
             // Half of a valid compressed file, so expansion reports truncation.
             compressSet();
             Bytes cmp = readFile(home.file("src/t1.cmp"));
             // Halving the size cuts the compressed stream mid-way.
             cmp.resize(cmp.size() / 2);
             writeFile(home.file("src/t1.cmp"), cmp);
         },
         false,
         "the compressed data file " + home.file("src/t1.cmp") +
             " cannot be expanded: the compressed data file is truncated"},
        {"damaged compressed file, copied compressed", [&] { damage(randomBytes(5000, 3)); }, true,
         "the compressed data file " + home.file("src/t1.cmp") +
             " cannot be expanded: the file is not a compressed data file"},
    };
    // Each case runs in rebuilt folders with a fresh set, so no spoiled file survives into the
    // next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home.file("src"));
        fs::remove_all(home.file("dst"));
        fs::create_directory(home.file("src"));
        fs::create_directory(home.file("dst"));
        makeSet();
        c.spoil();
        // Cases that compressed the set pass the compressed flag, so the copy looks at t1.cmp
        // instead of t1.raw.
        const bool compressed = fs::exists(home.file("src/t1.cmp"));
        ui.clear();
        EXPECT_FALSE(DataSetCopy::copyDataSetFiles(c.compress, compressed, home.file("src/t1"),
                                                      "t2", home.file("dst")));
        // Exactly one message: the failure with its cause.
        EXPECT_EQ(ui.messages(), std::vector<std::string>{NotSaved + "\r\n" + c.cause});
        // The checks happen before anything is written, so the target stays empty.
        EXPECT_TRUE(filesIn(home.file("dst")).empty());
    }
}

// Any file of the new name in the target folder refuses the copy: a point or graph file left
// there by an earlier copy would become part of this one.
TEST_F(DataSetCopyTest, CopyRefusesAnyFileOfTheNewName) {
    // Anything named t2 or beginning with "t2." blocks the copy, even a folder or a dangling link,
    // so the refusal depends on the name alone, not on the kind of file.
    makeSet();
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"t2.ml01", [](const std::string& p) { writeFile(p, Bytes{'m'}); }},
        {"t2.mv03", [](const std::string& p) { writeFile(p, Bytes{'m'}); }},
        {"t2.s05", [](const std::string& p) { writeFile(p, Bytes{'s'}); }},
        {"t2.plot007", [](const std::string& p) { writeFile(p, Bytes{'p'}); }},
        {"t2.old.qn2", [](const std::string& p) { writeFile(p, Bytes{'o'}); }},
        {"t2", [](const std::string& p) { fs::create_directory(p); }},
        {"t2.r09", [](const std::string& p) { fs::create_symlink("/nowhere", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full path of the entry the case creates; it also appears in the expected message.
        const std::string existing = home.file(std::string("dst/") + c.name);
        c.make(existing);
        ui.clear();
        EXPECT_FALSE(DataSetCopy::copyDataSetFiles(false, false, home.file("src/t1"), "t2",
                                                      home.file("dst")));
        EXPECT_EQ(ui.messages(),
                  std::vector<std::string>{NotSaved + "\r\n" + existing + " exists already"});
        // The blocking entry stays and nothing else appears.
        EXPECT_EQ(filesIn(home.file("dst")), std::vector<std::string>{c.name});
        // fs::remove handles the folder and the link as well, since the folder is empty.
        fs::remove(existing);
    }
    // Once every blocking entry is gone, no file of the name t2 is found in the target.
    EXPECT_EQ(DataSetCopy::fileOfNameAt(home.file("dst"), "t2"), "");
}

// A name or path longer than the file system allows, or a compressed data file whose path is
// too long to be expanded when the copy is opened, refuses the copy before anything is written.
TEST_F(DataSetCopyTest, CopyRefusesPathsTooLongToOpen) {
    // 250 bytes plus ".plot001" make 258, beyond the 255-byte name limit; the plot file is the
    // first name checked, so it is the one reported.
    makeSet();
    const std::string longName(250, 'n');
    ASSERT_FALSE(DataSetCopy::copyDataSetFiles(false, false, home.file("src/t1"), longName,
                                                  home.file("dst")));
    EXPECT_EQ(ui.messages().back(), NotSaved + "\r\nthe file name " + longName +
                                        ".plot001 is longer than the 255 bytes a name may have");
    EXPECT_TRUE(filesIn(home.file("dst")).empty());

    // A compressed copy must open through the expansion, which takes at most 238 bytes.
    const std::string deep = home.file("dst/" + std::string(240 - home.file("dst/").size(), 'd'));
    fs::create_directory(deep);
    ui.clear();
    // A compressed copy into this folder must fail before writing anything.
    EXPECT_FALSE(DataSetCopy::copyDataSetFiles(true, false, home.file("src/t1"), "t2", deep));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].find("bytes with which a compressed data file can be opened"),
              std::string::npos)
        << ui.messages()[0];
    EXPECT_TRUE(filesIn(deep).empty());
    ui.clear();
    // The same folder works for an uncompressed copy, because the 238-byte limit applies only to
    // compressed data files.
    EXPECT_TRUE(DataSetCopy::copyDataSetFiles(false, false, home.file("src/t1"), "t2", deep));
    EXPECT_EQ(readFile(deep + "/t2.raw"), raw);

    // A folder beyond PATH_MAX, reached by a relative path.
    const fs::path start = fs::current_path();
    fs::current_path(home.path());
    const std::string level(250, 'x');
    int depth = 0;
    // Eighteen levels of 250 bytes plus a slash add 4518 bytes below the home folder, which is
    // longer than PATH_MAX on Linux, where it is 4096. Each level is reached with chdir, so every
    // relative step stays short.
    for (; depth < 18; ++depth) {
        ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
        ASSERT_EQ(::chdir(level.c_str()), 0);
    }
    ui.clear();
    const bool copied =
        DataSetCopy::copyDataSetFiles(false, false, home.file("src/t1"), "t2", ".");
    // Read before cleanup, because the folders are removed next.
    const bool empty = fs::is_empty(".");
    // Climbs back level by level, removing each one, then restores the saved directory before the
    // expectations can fail.
    for (; depth > 0; --depth) {
        ::chdir("..");
        fs::remove_all(level);
    }
    fs::current_path(start);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(empty);
    ASSERT_EQ(ui.messages().size(), 1u);
    // The message names the folder as it was given, ".", and the limit as PATH_MAX minus one
    // bytes.
    EXPECT_EQ(ui.messages()[0], NotSaved + "\r\nthe path of the folder . is longer than the " +
                                    std::to_string(PATH_MAX - 1) + " bytes a path may have");
}

// A program that answers success but makes the wrong file (another set's data, a damaged file)
// does not pass: the target is checked against the source.
TEST_F(DataSetCopyTest, ConversionsAreCheckedAgainstTheirSource) {
    makeSet();
    // Different model parameters make raw data that differs from the set's data.
    const Bytes other = modelRawFile(2.0, 7);
    writeFile(home.file("other.raw"), other);
    ASSERT_EQ(CmpFile::compressFile(home.file("other.raw"), home.file("other.cmp")),
              CmpError::None);
    Bytes truncated = readFile(home.file("other.cmp"));
    // Dropping the last 100 bytes makes a compressed file that expands only partly.
    truncated.resize(truncated.size() - 100);
    writeFile(home.file("truncated.cmp"), truncated);
    // A correct compressed copy of t1 in the home folder is the source for the expansion case.
    ASSERT_EQ(CmpFile::compressFile(home.file("src/t1.raw"), home.file("t1.cmp")), CmpError::None);
    // Writes the given file into the target and reports success.
    const auto wrongProgram = [&](const std::string& name, const std::string& made) {
        // The script gets the exchange file as its first argument. It reads the target= line,
        // strips the carriage return of the CRLF line ending, copies the given file there, and
        // rewrites the exchange with Done=True and Error=False, so the run looks successful.
        return script(
            name, "#!/bin/sh\n"
                  "target=$(sed -n 's/^target=//p' \"$1\" | tr -d '\\r')\n"
                  "cp '" +
                      made +
                      "' \"$target\"\n"
                      "printf '[Compression]\\r\\nDone=True\\r\\nError=False\\r\\n' > \"$1\"\n");
    };
    const struct {
        const char* name;
        std::string program;
        bool compress;
        std::string cause;
    } cases[] = {
        {"another set's compressed data", wrongProgram("other-cmp", home.file("other.cmp")), true,
         "the compressed file made from " + home.file("src/t1.raw") + " does not hold its data"},
        {"a damaged compressed file", wrongProgram("truncated-cmp", home.file("truncated.cmp")),
         true,
         "the compressed file made from " + home.file("src/t1.raw") +
             " cannot be expanded: the compressed data file is truncated"},
        {"another set's raw data", wrongProgram("other-raw", home.file("other.raw")), false,
         "the raw data file made from " + home.file("t1.cmp") + " does not hold its data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedServices program(withProgram(c.program));
        const std::string source = c.compress ? home.file("src/t1.raw") : home.file("t1.cmp");
        const std::string target = home.file(c.compress ? "dst/out.cmp" : "dst/out.raw");
        // Conversion carries a success flag and a cause string; the cause is what a copy later
        // shows after NotSaved.
        const CompressionProgram::Conversion run = CompressionProgram::convertByProgram(source, target);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.cause, c.cause);
        // A target that fails the check against its source is removed.
        EXPECT_FALSE(fs::exists(target));
    }
    ui.clear();
    // The same wrong program used through a copy shows the first case's cause and leaves the
    // target empty.
    const ScopedServices program(withProgram(wrongProgram("other-cmp", home.file("other.cmp"))));
    EXPECT_FALSE(
        DataSetCopy::copyDataSetFiles(true, false, home.file("src/t1"), "t2", home.file("dst")));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{NotSaved + "\r\n" + cases[0].cause});
    EXPECT_TRUE(filesIn(home.file("dst")).empty());
}

// The exchange through the program configuration file is locked from the first write until the
// program has ended, so that a conversion in another process cannot take it over meanwhile.
TEST_F(DataSetCopyTest, TheExchangeIsLockedWhileTheProgramRuns) {
    makeSet();
    // The lock file is derived from the exchange file's name through FileLock::lockFileName.
    const std::string config = UserFolders::configFileName();
    const std::string seen = home.file("seen");
    // The script tries a non-blocking flock on the lock file and records "free" or "locked", then
    // hands its argument to the real program, so the conversion still succeeds.
    const ScopedServices program(withProgram(script(
        "checks-the-lock", "#!/bin/sh\n"
                           "if flock -n '" +
                               FileLock::lockFileName(config) + "' true; then echo free > '" +
                               seen + "'; else echo locked > '" + seen +
                               "'; fi\n"
                               "exec '" QN2_EXPANDV "' \"$1\"\n")));
    ASSERT_TRUE(
        CompressionProgram::compressByProgram(home.file("src/t1.raw"), home.file("dst/a.cmp")));
    // The lock was held while the program ran.
    EXPECT_EQ(readFile(seen), (Bytes{'l', 'o', 'c', 'k', 'e', 'd', '\n'}));
    // Released afterwards.
    const int fd = ::open(FileLock::lockFileName(config).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

// Every failure names its cause on the line below the warning.
TEST_F(DataSetCopyTest, FailedCopiesSayWhy) {
    makeSet();
    // Writing a key first makes sure the exchange file exists before it is made read-only.
    const std::string config = UserFolders::configFileName();
    IniFile::writeValue(config, "settings", "x", "y");
    ::chmod(config.c_str(), 0444);
    EXPECT_FALSE(
        DataSetCopy::copyDataSetFiles(true, false, home.file("src/t1"), "t2", home.file("dst")));
    ::chmod(config.c_str(), 0644);
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{NotSaved + "\r\nthe program configuration file " + config +
                                       " cannot be written"});
    // The copy fails on the exchange file before writing anything to the target.
    EXPECT_TRUE(filesIn(home.file("dst")).empty());

    const std::string dst = home.file("dst");
    // The helper runs the lambda with dst read-only and returns its result, or a negative value
    // when no read-only mount can be made. The lambda uses its own scripted interaction, whose
    // messages it checks itself: 2 means a wrong outcome or message count, 1 a wrong text, 0 a
    // pass.
    const int rc = runWithReadOnlyFolder(dst, [&] {
        ScriptedUserInteraction inChild;
        const bool copied =
            DataSetCopy::copyDataSetFiles(false, false, home.file("src/t1"), "t2", dst);
        if (copied || inChild.messages().size() != 1) {
            return 2;
        }
        const std::string text = inChild.messages().back();
        // rfind at position 0 tests for a prefix: only the text up to the opening parenthesis is
        // fixed.
        return text.rfind(NotSaved + "\r\nthe folder " + dst + " cannot be written (", 0) == 0 ? 0
                                                                                               : 1;
    });
    if (rc < 0) {
        GTEST_SKIP() << "no read-only mount can be made here";
    }
    EXPECT_EQ(rc, 0);
}

// What a killed copy left: its staging folder goes, files it had already moved to their final
// names are taken back unless its set file had been moved too (then the copy is whole); the
// staging folder of a copy still running stays.
TEST_F(DataSetCopyTest, WhatAKilledCopyLeftIsTakenAway) {
    // A lock file, a staging folder and a journal together make up what a killed copy left behind.
    makeSet();
    const std::string dst = home.file("dst");
    // A killed copy's lock file and staging folder, its journal naming staged files in the order
    // of their moves: the set file last.
    const auto leave = [&](const std::string& id, const std::vector<std::string>& moved,
                           const std::vector<std::string>& finals) {
        // Each copy has a lock file .qn2-copy-<id> and a staging folder with the same name plus
        // ".d".
        const std::string staging = dst + "/.qn2-copy-" + id + ".d";
        writeFile(dst + "/.qn2-copy-" + id, Bytes{});
        fs::create_directory(staging);
        // For each file the journal holds, in move order, five NUL-terminated fields: inode, size,
        // modification time in nanoseconds, staged name and final name.
        std::string journal;
        for (std::size_t i = 0; i < finals.size(); ++i) {
            const std::string staged = "f" + std::to_string(i);
            const bool isMoved = std::find(moved.begin(), moved.end(), finals[i]) != moved.end();
            // A moved file sits under its final name; an unmoved one stays in staging as f<i>.
            const std::string path = isMoved ? dst + "/" + finals[i] : staging + "/" + staged;
            // Two bytes including the index give each file a distinct content and size.
            writeFile(path, Bytes{'x', static_cast<std::uint8_t>(i)});
            // lstat records the file exactly as written, so a later file under the same name, with
            // another inode or size, does not match the journal.
            struct stat st {};
            ::lstat(path.c_str(), &st);
            for (const std::string& field :
                 {std::to_string(st.st_ino), std::to_string(st.st_size),
                  std::to_string(std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec),
                  staged, finals[i]}) {
                journal += field;
                journal.push_back('\0');
            }
        }
        writeFile(staging + "/journal", Bytes(journal.begin(), journal.end()));
    };
    // Killed half-way through the moves.
    leave("half01", {"t2.plot001", "t2.r00"}, {"t2.plot001", "t2.r00", "t2.raw", "t2.qn2"});
    // Killed after its set file was moved: a whole copy.
    leave("whole1", {"w.plot001", "w.raw", "w.qn2"}, {"w.plot001", "w.raw", "w.qn2"});
    // A file of the new name made by someone else after the kill is not taken.
    leave("other1", {}, {"o.raw", "o.qn2"});
    // Made after the journal was written, with another inode and size, so it does not match the
    // entry for o.raw and must be kept.
    writeFile(dst + "/o.raw", Bytes{'m', 'i', 'n', 'e'});
    // Still running: its lock is held.
    leave("live01", {"l.raw"}, {"l.raw", "l.qn2"});
    // Holding an exclusive flock on its lock file makes this copy look still running.
    const int live = ::open((dst + "/.qn2-copy-live01").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

    // The copy succeeds although half01 had left t2.plot001 and t2.r00, so those were taken back
    // before the target names were checked.
    ASSERT_TRUE(DataSetCopy::copyDataSetFiles(false, false, home.file("src/t1"), "t2", dst));
    EXPECT_EQ(readFile(dst + "/t2.raw"), raw);
    // half01's files, lock and staging are gone; whole1's w files stay as a whole copy; other1's
    // staging is gone but o.raw stays; live01 is untouched.
    EXPECT_EQ(filesIn(dst),
              (std::vector<std::string>{".qn2-copy-live01", ".qn2-copy-live01.d", "l.raw", "o.raw",
                                        "t2.plot001", "t2.qn2", "t2.r00", "t2.raw", "w.plot001",
                                        "w.qn2", "w.raw"}));
    // The file made after the kill keeps its content.
    EXPECT_EQ(readFile(dst + "/o.raw"), (Bytes{'m', 'i', 'n', 'e'}));
    ::close(live);
    // With the lock released, this lookup for the name l finds nothing, and the listing below
    // shows the live copy's leftovers gone, so the lookup also takes away what unlocked copies
    // left.
    EXPECT_EQ(DataSetCopy::fileOfNameAt(dst, "l"), "");
    EXPECT_EQ(filesIn(dst), (std::vector<std::string>{"o.raw", "t2.plot001", "t2.qn2", "t2.r00",
                                                      "t2.raw", "w.plot001", "w.qn2", "w.raw"}));
}

// Runs the program directly, without the copy code, to check how it treats the exchange file it is
// given.
TEST(Expandv, NeverMakesOrIgnoresItsSettingsFile) {
    TempDir dir;
    const Bytes raw = modelRawFile(1.0);
    writeFile(dir.file("t.raw"), raw);
    // Runs the program with the exchange file as its only argument, with stderr merged into the
    // captured output; returns the exit code, or -1 if the program did not exit normally.
    const auto run = [&](const std::string& config, std::string& output) {
        FILE* p = ::popen(("'" QN2_EXPANDV "' '" + config + "' 2>&1").c_str(), "r");
        char buffer[512];
        output.clear();
        // Reads until fread returns 0, collecting all output before pclose.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) {
            output.append(buffer, n);
        }
        const int status = ::pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string output;
    // A missing file, whether in an existing folder or in a folder that does not exist, gives exit
    // code 1, one error line, and no file created.
    for (const std::string& missing : {dir.file("none.ini"), std::string("/nonexistent/cfg.ini")}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(run(missing, output), 1);
        EXPECT_EQ(output, "expandv: " + missing + ": No such file or directory\n");
        EXPECT_FALSE(fs::exists(missing));
    }
    const std::string config = dir.file("cfg.ini");
    // The exchange uses CRLF lines and starts with Done=False, as the copy code writes it.
    const std::string text = "[Compression]\r\nDone=False\r\nsource=" + dir.file("t.raw") +
                             "\r\ntarget=" + dir.file("t.cmp") + "\r\n";
    writeFile(config, Bytes(text.begin(), text.end()));
    ::chmod(config.c_str(), 0444);
    EXPECT_EQ(run(config, output), 1);
    EXPECT_EQ(output, "expandv: " + config +
                          " cannot be written: \"Error\" and \"Done\" could not be reported\n");
    EXPECT_EQ(readFile(config), Bytes(text.begin(), text.end()));
    EXPECT_FALSE(fs::exists(dir.file("t.cmp")));
    ::chmod(config.c_str(), 0644);
    // Once writable, the same file converts successfully and reports Done=True.
    EXPECT_EQ(run(config, output), 0) << output;
    EXPECT_EQ(SettingsValues::getIniStr(config, "Compression", "Done", ""), "True");
}

} // namespace
