/*
 * Tests the three ways DataExport hands out a graph's samples: CR LF text on the clipboard, a
 * time,value text file and an .xlsx workbook. It also covers the export naming rule, the folder
 * check and ExportWorkbook's completeness check. The fixture points XDG_DOCUMENTS_DIR at a
 * temporary docs folder, restores it afterwards, writes a data set named set with ramp samples and
 * opens it as the only open set. ScriptedUserInteraction stands in for the screen and clipboard,
 * so results are compared through clipboard text, messages, progress texts and the files written.
 * Failure cases check that nothing is left behind or overwritten.
 */
#include "core/analysis/DataExport.h"

#include "core/analysis/ExportWorkbook.h"

#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"

#include "tests/core/analysis/XlsxSheet.h"
#include "tests/support/DataSetFixture.h"
#include "tests/support/LocalTime.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Kind = ScriptedUserInteraction::Kind;

namespace {

// Follows the file name in the message shown after a text-file export, which also puts that name
// on the clipboard.
const std::string kFileMessageTail =
    "\r\n\r\nThe full name of this file (with path) has been copied to the clipboard.\r\n"
    "It can be pasted into the 'Open Ascii File' box of the target program.";

// Sample i is 3900 - i mod 3000: it falls from 3900 to 901 and is back at 3900 for i = 3000, so
// neighbouring values differ and all stay positive.
std::vector<std::uint16_t> ramp(std::size_t n) {
    std::vector<std::uint16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint16_t>(3900 - (i % 3000));
    }
    return v;
}

// Splits on CR LF only: "a\r\nb\r\n" gives {"a", "b"}. Text after the last CR LF is dropped and
// reported as a failure, so every export must end its last line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (auto p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", start)) {
        out.push_back(text.substr(start, p - start));
        start = p + 2;
    }
    EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
    return out;
}

// Files of a folder, names only.
std::set<std::string> folderFiles(const std::string& folder) {
    // A set, so comparisons of folder contents ignore listing order.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

// Lowers the largest file this process may write, as a full disk would stop it.
class FileSizeLimit {
public:
    // Saves the current limits and ignores SIGXFSZ, so a write past the limit fails with an error
    // instead of ending the process. Only the soft limit is lowered; the hard one is kept so the
    // destructor can raise it back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Puts back the saved limit and handler when the scope ends, so later writes are not limited.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// dir is the temporary root and data_ holds the set; ui records messages, progress and clipboard.
class ExportTest : public ::testing::Test {
protected:
    // hadDocs_ tells an unset variable from an empty one, so TearDown can unset it rather than
    // leave it set to "".
    void SetUp() override {
        const char* old = std::getenv("XDG_DOCUMENTS_DIR");
        hadDocs_ = old != nullptr;
        oldDocs_ = old ? old : "";
        docs_ = dir.file("docs");
        fs::create_directories(docs_);
        setenv("XDG_DOCUMENTS_DIR", docs_.c_str(), 1);
        data_ = dir.file("data");
        fs::create_directories(data_);
    }
    void TearDown() override {
        if (hadDocs_) {
            setenv("XDG_DOCUMENTS_DIR", oldDocs_.c_str(), 1);
        } else {
            unsetenv("XDG_DOCUMENTS_DIR");
        }
    }

    // A data set in data_ named "set", with sub-graph Event1 over [start, end] ms when end > 0.
    std::string write(std::size_t samples, long speedHz = 1000000, double start = 0,
                      double end = 0) {
        const std::string set = DataSetFixture::write(data_, "set", ramp(samples), 0, speedHz);
        // Cases that export graph 2 pass an end so the Event1 section and NrEventGraphs exist.
        if (end > 0) {
            SettingsValues::writeIniStr(set, "settings", "NrEventGraphs", "1");
            DataSetFixture::addSection(set, "Event1",
                                       {{"EventTitle", "Event 1"},
                                        {"EventChannelNr", "1"},
                                        {"StartTimeInMilliSec", std::to_string(start)},
                                        {"EndTimeMilliSec", std::to_string(end)}});
        }
        return set;
    }
    DataSet* open(const std::string& set) {
        // Closing every set first makes the new one the last registered, which
        // dataSet(dataSetCount()) returns; nullptr means it did not open.
        DataSetRegistry::closeAllDataSets();
        if (!DataSetRegistry::openDataSet(set, true)) {
            return nullptr;
        }
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }
    static double valueAt(DataSet& ds, long graphNr, long location) {
        double v = 0;
        // A location without a value fails the check with that location, and 0 is returned.
        EXPECT_TRUE(ds.locationValue(graphNr, location, v)) << location;
        return v;
    }
    // The fallback folder under the docs folder, used when the set's own folder cannot be written.
    std::string dataFolder() const { return docs_ + "/Zandor/QN2/data"; }

    TempDir dir;
    std::string data_;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;

private:
    bool hadDocs_ = false;
    std::string oldDocs_;
    std::string docs_;
};

// ---------------------------------------------------------------------------------------------
// Clipboard

TEST_F(ExportTest, ClipboardCopiesTimesValuesOrPairsInTheirOwnPatterns) {
    // At 1 MHz location k lies at (k - 1) / 1000 ms, so location 205 is at 0.204 ms; graph 2 is
    // the Event1 sub-graph from 0.05 to 0.9 ms.
    DataSet* ds = open(write(2000, 1000000, 0.05, 0.9));
    ASSERT_NE(ds, nullptr);
    ASSERT_NE(ds->graph(2), nullptr);
    ds->storeRemovedPt(ds->timeOfLocation(203), 2, 1);
    ds->storeMovedPtAtLocation(2, 205, 1.234567891);

    const struct {
        const char* name;
        int type;
        std::size_t lines;
        const char* movedLine;
    } cases[] = {
        {"times", DataExport::CopyTimes, 11, "0.204"},
        {"values", DataExport::CopyValues, 10, "1.234568"},
        {"pairs", DataExport::CopyPairs, 10, "0.204,1.2346"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        // Given in reverse order: the export orders them.
        const auto outcome = DataExport::copyDataToClipboardOnly(
            *ds, 2, c.type, ds->timeOfLocation(210), ds->timeOfLocation(200));
        EXPECT_TRUE(outcome.done);
        std::string expected;
        for (long loc = 200; loc <= 210; ++loc) {
            const std::string time = formatNumber(ds->timeOfLocation(loc), "0.0###");
            if (c.type == DataExport::CopyTimes) {
                expected += time + "\r\n";
            } else if (loc != 203) {
                const double v = valueAt(*ds, 2, loc);
                expected += c.type == DataExport::CopyValues
                                ? formatNumber(v, "0.0#####") + "\r\n"
                                : time + "," + formatNumber(v, "0.0###") + "\r\n";
            }
        }
        EXPECT_EQ(ui.clipboard(), expected);
        const auto got = lines(ui.clipboard());
        EXPECT_EQ(got.size(), c.lines);
        // Location 205, moved; the removed location 203 is the fourth line of the times only.
        EXPECT_EQ(got.at(c.type == DataExport::CopyTimes ? 5 : 4), c.movedLine);
        if (c.type == DataExport::CopyTimes) {
            EXPECT_EQ(got.at(3), "0.202");
        }
        EXPECT_EQ(ui.messages(), std::vector<std::string>{"Data copied to clipboard"});
        // Progress ends at "100 % done", with no decimal, then an empty text clears it.
        EXPECT_EQ(ui.texts(Kind::Progress), (std::vector<std::string>{"100 % done", ""}));
    }
}

TEST_F(ExportTest, ClipboardAsksAbove32767Points) {
    DataSet* ds = open(write(40000));
    ASSERT_NE(ds, nullptr);
    // 32767 points copy without a question; from 32768 the user is asked, and "no" leaves the
    // clipboard as it was.
    const struct {
        const char* name;
        long last;
        const char* answer; // nullptr: no question expected
        bool copied;
    } cases[] = {
        {"32767 points", 32767, nullptr, true},
        {"32768 points, No", 32768, "no", false},
        {"32768 points, Yes", 32768, "yes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so the refused case can show the clipboard was not written.
        ui.setClipboardText("");
        ui.clear();
        if (c.answer) {
            ui.answerText(c.answer);
        }
        const auto outcome = DataExport::copyDataToClipboardOnly(
            *ds, 1, DataExport::CopyValues, ds->timeOfLocation(1), ds->timeOfLocation(c.last));
        EXPECT_EQ(outcome.done, c.copied);
        // No pending answers shows the question was asked exactly when an answer was scripted.
        EXPECT_EQ(ui.pendingAnswers(), 0u);
        if (c.answer) {
            ASSERT_EQ(ui.texts(Kind::YesNo),
                      std::vector<std::string>{
                          "This will copy 32768 points to the clipboard. Continue?"});
            EXPECT_EQ(ui.shown().front().title, "Confirm");
        } else {
            EXPECT_TRUE(ui.texts(Kind::YesNo).empty());
        }
        if (c.copied) {
            EXPECT_EQ(lines(ui.clipboard()).size(), static_cast<std::size_t>(c.last));
            EXPECT_EQ(ui.messages(), std::vector<std::string>{"Data copied to clipboard"});
            const auto progress = ui.texts(Kind::Progress);
            ASSERT_GE(progress.size(), 3u);
            // Reports come every 1024 points: 1024 / 32768 is 3.125 %, shown "3.1", and the
            // sixteenth, at 16384 points, is "50.0"; the last two are "100 % done" and the
            // clearing "".
            EXPECT_EQ(progress.front(), "3.1 % done");
            EXPECT_EQ(progress.at(15), "50.0 % done");
            EXPECT_EQ(progress.at(progress.size() - 2), "100 % done");
            EXPECT_EQ(progress.back(), "");
            // More than 30 event runs show the export lets the interface handle events while it
            // copies.
            EXPECT_GT(ui.eventRuns(), 30);
        } else {
            EXPECT_EQ(ui.clipboard(), "");
            EXPECT_TRUE(ui.messages().empty());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// One-graph file

TEST_F(ExportTest, FileHoldsTimeValueLinesWithoutRemovedLocationsAndNamesItself) {
    // Takes locations 1000 to 1100 of graph 2, skips removed 1030 and writes the moved 7.25 at
    // 1040; times use "0.0000", values "0.000000".
    const std::string set = write(3000, 1000000, 0.5, 2.5);
    DataSet* ds = open(set);
    ASSERT_NE(ds, nullptr);
    ds->storeRemovedPt(ds->timeOfLocation(1030), 2, 1);
    ds->storeMovedPtAtLocation(2, 1040, 7.25);

    const auto outcome = DataExport::copyGraphNrDataToFile(*ds, 2, ds->timeOfLocation(1000),
                                                           ds->timeOfLocation(1100));
    // Without a target path the file goes beside the set file, named from the set, channel 1 and
    // graph 02.
    const std::string name = data_ + "/set_Ch1G02.txt";
    ASSERT_TRUE(outcome.done) << outcome.failure;
    EXPECT_EQ(outcome.fileName, name);
    std::string expected;
    for (long loc = 1000; loc <= 1100; ++loc) {
        if (loc != 1030) {
            expected += formatNumber(ds->timeOfLocation(loc), "0.0000") + "," +
                        formatNumber(valueAt(*ds, 2, loc), "0.000000") + "\r\n";
        }
    }
    const std::string text = readBytes(name);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(lines(text).at(39), "1.0390,7.250000");
    EXPECT_EQ(lines(text).front().substr(0, 7), "0.9990,");
    EXPECT_EQ(ui.clipboard(), name);
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Data copied to \r\n" + name + kFileMessageTail});
    // Progress at location 1024 (a multiple of 512) and at the end.
    EXPECT_EQ(ui.texts(Kind::Progress),
              (std::vector<std::string>{"93.1 % done", "100.0 % done", ""}));
}

TEST_F(ExportTest, FolderSettingsTimesReplaceTheRequestedRange) {
    // When dir-settings.txt in the set's folder has Time1 and Time2, they replace the requested
    // times in either order: 0.5 and 0.6 ms are locations 501 and 601.
    const struct {
        const char* name;
        const char* settings; // content of dir-settings.txt; nullptr: no file
        long first, last;
    } cases[] = {
        {"no dir-settings.txt", nullptr, 101, 201},
        {"Time1 and Time2", "[settings]\r\nTime1=0.5\r\nTime2=0.6\r\n", 501, 601},
        {"reversed in the file", "[settings]\r\nTime1=0.6\r\nTime2=0.5\r\n", 501, 601},
        {"keys missing", "[settings]\r\nOther=1\r\n", 101, 201},
    };
    const std::string set = write(3000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed each pass so a case without the file cannot see the previous case's.
        fs::remove(data_ + "/dir-settings.txt");
        if (c.settings) {
            writeBytes(data_ + "/dir-settings.txt", c.settings);
        }
        DataSet* ds = open(set);
        ASSERT_NE(ds, nullptr);
        const std::string out = dir.file("out.txt");
        const auto outcome = DataExport::copyGraphNrDataToFile(*ds, 1, ds->timeOfLocation(101),
                                                               ds->timeOfLocation(201), out);
        ASSERT_TRUE(outcome.done) << outcome.failure;
        const auto got = lines(readBytes(out));
        // Counted inclusive: 101 to 201 gives 101 lines.
        ASSERT_EQ(got.size(), static_cast<std::size_t>(c.last - c.first + 1));
        EXPECT_EQ(got.front().substr(0, got.front().find(',')),
                  formatNumber(ds->timeOfLocation(c.first), "0.0000"));
        EXPECT_EQ(got.back().substr(0, got.back().find(',')),
                  formatNumber(ds->timeOfLocation(c.last), "0.0000"));
    }
}

TEST_F(ExportTest, SecondExportInTheSameFolderCarriesTheTimeOfDay) {
    DataSet* ds = open(write(1000));
    ASSERT_NE(ds, nullptr);
    // The second export into the same folder finds set_Ch1G01.txt taken and adds the time of day
    // to its name.
    const auto first =
        DataExport::copyGraphNrDataToFile(*ds, 1, ds->timeOfLocation(10), ds->timeOfLocation(20));
    const auto second =
        DataExport::copyGraphNrDataToFile(*ds, 1, ds->timeOfLocation(30), ds->timeOfLocation(50));
    ASSERT_TRUE(first.done && second.done);
    EXPECT_EQ(first.fileName, data_ + "/set_Ch1G01.txt");
    // "_" + hours + "h" + minutes + "m" + seconds, two digits each.
    const std::string stem = data_ + "/set_Ch1G01_";
    // Twelve characters after the stem, such as "14h07m09.txt", with digits at 0, 1, 3, 4, 6 and
    // 7.
    ASSERT_EQ(second.fileName.size(), stem.size() + 12) << second.fileName;
    EXPECT_EQ(second.fileName.substr(0, stem.size()), stem);
    const std::string stamp = second.fileName.substr(stem.size());
    for (std::size_t k : {0u, 1u, 3u, 4u, 6u, 7u}) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[k]))) << stamp;
    }
    EXPECT_EQ(stamp.substr(2, 1) + stamp.substr(5, 1) + stamp.substr(8), "hm.txt");
    EXPECT_LT(std::stoi(stamp.substr(0, 2)), 24);
    // 10 to 20 gives 11 lines, 30 to 50 gives 21.
    EXPECT_EQ(lines(readBytes(first.fileName)).size(), 11u);
    EXPECT_EQ(lines(readBytes(second.fileName)).size(), 21u);
}

TEST_F(ExportTest, UnwritableSetFolderSendsTheFileToTheDataFolder) {
    DataSet* ds = open(write(1000));
    ASSERT_NE(ds, nullptr);
    // Copies the current services with folderWritable answering false; check keeps them in place
    // until it leaves scope.
    Services unwritable = services();
    unwritable.folderWritable = [](const std::string&) { return false; };
    const ScopedServices check(unwritable);
    EXPECT_EQ(DataExport::asciiExportFileName(*ds, 1), dataFolder() + "/set_Ch1G01.txt");
    const auto outcome =
        DataExport::copyGraphNrDataToFile(*ds, 1, ds->timeOfLocation(10), ds->timeOfLocation(20));
    ASSERT_TRUE(outcome.done) << outcome.failure;
    EXPECT_EQ(outcome.fileName, dataFolder() + "/set_Ch1G01.txt");
    EXPECT_TRUE(fs::is_regular_file(outcome.fileName));
    // Nothing is written beside the set once its folder counts as unwritable.
    EXPECT_FALSE(fs::exists(data_ + "/set_Ch1G01.txt"));
}

TEST(ExportFileName, FollowsTheNamingRule) {
    // exportFileName is given writability, data folder and time, so only the "taken" case reads
    // the disk.
    TempDir dir;
    writeBytes(dir.file("taken_Ch2G05.txt"), "x");
    // 14:07:09 local time, which the existing-name case turns into "_14h07m09".
    const std::time_t when = localTimeAt(2020, 1, 1, 14, 7, 9);
    const struct {
        const char* name;
        std::string set;
        long channel, graph;
        const char* extension;
        bool writable;
        std::string dataFolder;
        std::string expected;
    } cases[] = {
        {"beside the set file", "/d/t.qn2", 2, 5, ".txt", true, "", "/d/t_Ch2G05.txt"},
        {"three-digit graph", "/d/t.qn2", 1, 123, ".txt", true, "", "/d/t_Ch1G123.txt"},
        {"workbook", "/d/t.qn2", 1, 1, ".xlsx", true, "", "/d/t_Ch1G01.xlsx"},
        {"only the last extension goes", "/d/a.b.qn2", 1, 1, ".txt", true, "", "/d/a.b_Ch1G01.txt"},
        {"data folder", "/ro/t.qn2", 1, 2, ".txt", false, "/home/u/QN2/data",
         "/home/u/QN2/data/t_Ch1G02.txt"},
        {"doubled separator reduced", "/ro/t.qn2", 1, 2, ".txt", false, "/home/u/QN2/data/",
         "/home/u/QN2/data/t_Ch1G02.txt"},
        {"existing name gets the time of day", dir.file("taken.qn2"), 2, 5, ".txt", true, "",
         dir.file("taken_Ch2G05_14h07m09.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataExport::exportFileName(c.set, c.channel, c.graph, c.extension, c.writable,
                                             c.dataFolder, when),
                  c.expected);
    }
}

TEST(ExportFolderCheck, TellsWhetherFilesCanBeMadeThere) {
    TempDir dir;
    // A trailing slash is accepted; a missing folder and /proc are refused, and no probe file
    // stays behind.
    EXPECT_TRUE(DataExport::folderWritable(dir.path()));
    EXPECT_TRUE(DataExport::folderWritable(dir.path() + "/"));
    EXPECT_FALSE(DataExport::folderWritable(dir.file("missing")));
    EXPECT_FALSE(DataExport::folderWritable("/proc"));
    EXPECT_EQ(folderFiles(dir.path()).size(), 0u); // the probe is gone
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(ExportTest, AFullDiskLeavesNoFileClaimedComplete) {
    // Enough rows that both exports pass the 256 KiB the disk is given.
    DataSet* ds = open(write(200000));
    ASSERT_NE(ds, nullptr);
    const struct {
        const char* name;
        const char* file;
        const char* message;
    } cases[] = {
        {"text file", "out.txt", "Error - while copying data to a file"},
        {"workbook", "out.xlsx", "Error - while copying data to Excel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file already at the target must survive a failed export unchanged.
        const std::string out = data_ + "/" + c.file;
        writeBytes(out, "an earlier export");
        // Listed first to show that no temporary file survives the failure.
        const auto before = folderFiles(data_);
        ui.clear();
        ui.setClipboardText("untouched");
        // Default-built here so it can be assigned inside the limited scope.
        DataExport::Outcome outcome;
        {
            // Only writes inside this block are limited; the checks below and later cases write
            // freely.
            FileSizeLimit limit(256 * 1024);
            if (std::string(c.file) == "out.txt") {
                outcome = DataExport::copyGraphNrDataToFile(*ds, 1, ds->timeOfLocation(1),
                                                            ds->timeOfLocation(199999), out);
            } else {
                outcome = DataExport::copyDataToExcel(*ds, 1, "Distance (m)", ds->timeOfLocation(1),
                                                      ds->timeOfLocation(199999), "info", out);
            }
        }
        EXPECT_FALSE(outcome.done);
        EXPECT_FALSE(outcome.failure.empty());
        // A failed export shows one error message, leaves the clipboard as it was and opens no
        // file.
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(readBytes(out), "an earlier export");
        EXPECT_EQ(folderFiles(data_), before);
        EXPECT_EQ(ui.clipboard(), "untouched");
        EXPECT_TRUE(ui.texts(Kind::Open).empty());
    }
}

TEST_F(ExportTest, FailuresShowTheirOwnMessage) {
    const std::string set = write(1000);
    DataSet* ds = open(set);
    ASSERT_NE(ds, nullptr);
    const double t1 = ds->timeOfLocation(10), t2 = ds->timeOfLocation(20);
    const std::string missingFolder = dir.file("missing/out");
    // Each case runs one export that must fail with its own message: graphs 7 and 0 are missing
    // here, NaN times are rejected, and a target in a missing folder cannot be made.
    const struct {
        const char* name;
        std::function<DataExport::Outcome()> run;
        const char* message;
    } cases[] = {
        {"clipboard, no such graph",
         [&] { return DataExport::copyDataToClipboardOnly(*ds, 7, 2, t1, t2); },
         "Error: Data not copied to clipboard"},
        {"clipboard, time not a number",
         [&] { return DataExport::copyDataToClipboardOnly(*ds, 1, 1, std::nan(""), t2); },
         "Error: Data not copied to clipboard"},
        {"clipboard, second time not a number",
         [&] { return DataExport::copyDataToClipboardOnly(*ds, 1, 0, t1, std::nan("")); },
         "Error: Data not copied to clipboard"},
        {"file, no such graph", [&] { return DataExport::copyGraphNrDataToFile(*ds, 7, t1, t2); },
         "Error - while copying data to a file"},
        {"file, folder missing",
         [&] { return DataExport::copyGraphNrDataToFile(*ds, 1, t1, t2, missingFolder + ".txt"); },
         "Error - while copying data to a file"},
        {"workbook, no such graph",
         [&] { return DataExport::copyDataToExcel(*ds, 0, "Distance (m)", t1, t2, "info"); },
         "Error - while copying data to Excel"},
        {"workbook, folder missing",
         [&] {
             return DataExport::copyDataToExcel(*ds, 1, "Distance (m)", t1, t2, "info",
                                                missingFolder + ".xlsx");
         },
         "Error - while copying data to Excel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        ui.setClipboardText("untouched");
        const auto outcome = c.run();
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(ui.clipboard(), "untouched");
    }
    for (const auto& name : folderFiles(data_)) {
        // No export and no temporary file; the set's lock file is one of its own files.
        EXPECT_TRUE(name.rfind("set.", 0) == 0 || name == ".set.qn2.lock") << name;
    }

    // Without its raw data a data set still has graphs, but no values to copy.
    fs::remove(data_ + "/set.raw");
    ds = open(set);
    ASSERT_NE(ds, nullptr);
    ui.clear();
    EXPECT_FALSE(DataExport::copyDataToClipboardOnly(*ds, 1, 1, 0.01, 0.02).done);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Error: Data not copied to clipboard"});
}

// ---------------------------------------------------------------------------------------------
// Workbook

struct CellRef {
    // Reference split into a 1-based column and a row.
    int column; // 1 = A
    long row;
};

// Letters are read in base 26 with A = 1: "AB12" gives column 1 * 26 + 2 = 28 and row 12; only
// upper-case letters give the right column.
CellRef parseRef(const std::string& ref) {
    CellRef r{0, 0};
    std::size_t i = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        r.column = r.column * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    r.row = std::stol(ref.substr(i));
    return r;
}

// Inverse of parseRef's column: 28 gives 'B' from (27 mod 26), then (27 / 26) = 1 gives 'A', so
// "AB".
std::string columnName(int column) {
    std::string s;
    for (; column > 0; column = (column - 1) / 26) {
        s.insert(s.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return s;
}

// Blocks of RowsPerBlock rows lie side by side, two columns each from B and C. The info goes in
// row 5 of the time column, the headers in row 6, and the data from row 7.
TEST_F(ExportTest, WorkbookFillsBlocksOf65000RowsSideBySide) {
    DataSet* ds = open(write(140000));
    ASSERT_NE(ds, nullptr);
    const std::string info = ds->graph(1)->currentFileInfo();
    ASSERT_FALSE(info.empty());
    const struct {
        const char* name;
        long count;
        int blocks;
        const char* lastCell;
        const char* emptyCell;
    } cases[] = {
        {"65,000 locations: one block", 65000, 1, "C65006", "D7"},
        {"65,001 locations: the last one in D7", 65001, 2, "E7", "D8"},
        {"130,001 locations: three blocks", 130001, 3, "G7", "F8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        const long first = 5;
        const long last = first + c.count - 1;
        const auto outcome =
            DataExport::copyDataToExcel(*ds, 1, ds->graph(1)->quantityUnitText(),
                                        ds->timeOfLocation(first), ds->timeOfLocation(last), info);
        ASSERT_TRUE(outcome.done) << outcome.failure;
        EXPECT_TRUE(ui.messages().empty());
        EXPECT_EQ(ui.texts(Kind::Open), std::vector<std::string>{outcome.fileName});
        EXPECT_EQ(fs::path(outcome.fileName).extension(), ".xlsx");
        const auto cells = readFirstSheet(outcome.fileName);
        fs::remove(outcome.fileName);

        // Every location gives a time and a value cell, and every block three more: the info and
        // two headers.
        EXPECT_EQ(cells.size(), static_cast<std::size_t>(2 * c.count + 3 * c.blocks));
        for (const auto& [ref, cell] : cells) {
            const CellRef r = parseRef(ref);
            ASSERT_GE(r.row, 5) << ref;
            ASSERT_GE(r.column, 2) << ref;
            ASSERT_LE(r.column, 2 * c.blocks + 1) << ref;
        }
        for (int j = 1; j <= c.blocks; ++j) {
            const std::string t = columnName(2 * j), v = columnName(2 * j + 1);
            EXPECT_EQ(cells.at(t + "5").text, info);
            EXPECT_TRUE(cells.at(t + "5").isText);
            EXPECT_EQ(cells.at(t + "6").text, "Time (ms)");
            EXPECT_EQ(cells.at(v + "6").text, "Distance (m)");
            EXPECT_EQ(cells.count(v + "5"), 0u);
        }
        for (long k = 0; k < c.count; ++k) {
            const long loc = first + k;
            // k = 65000 gives block 2 and row 7 again.
            const int j = static_cast<int>(k / DataExport::RowsPerBlock) + 1;
            const std::string row = std::to_string(7 + k % DataExport::RowsPerBlock);
            const XlsxCell& time = cells.at(columnName(2 * j) + row);
            const XlsxCell& value = cells.at(columnName(2 * j + 1) + row);
            ASSERT_FALSE(time.isText);
            ASSERT_FALSE(value.isText);
            ASSERT_NEAR(time.number, ds->timeOfLocation(loc), 1e-12) << loc;
            ASSERT_NEAR(value.number, valueAt(*ds, 1, loc), 1e-12) << loc;
        }
        EXPECT_EQ(cells.count(c.lastCell), 1u);
        EXPECT_EQ(cells.count(c.emptyCell), 0u);
    }
}

// Removed 1002 and 1003 leave no empty rows: 1004 follows 1001 in row 9, moved 1005 is row 10 with
// 3.5, and 1009 ends in row 14, so B15 is empty.
TEST_F(ExportTest, WorkbookRowsStayContiguousOverRemovedLocationsAndShowMovedValues) {
    DataSet* ds = open(write(3000, 1000000, 0.5, 2.5));
    ASSERT_NE(ds, nullptr);
    ds->storeRemovedPt(ds->timeOfLocation(1002), 2, 1);
    ds->storeRemovedPt(ds->timeOfLocation(1003), 2, 1);
    ds->storeMovedPtAtLocation(2, 1005, 3.5);
    const auto outcome = DataExport::copyDataToExcel(
        *ds, 2, "Distance (m)", ds->timeOfLocation(1000), ds->timeOfLocation(1009), "graph info");
    ASSERT_TRUE(outcome.done) << outcome.failure;
    EXPECT_EQ(outcome.fileName, data_ + "/set_Ch1G02.xlsx");
    const auto cells = readFirstSheet(outcome.fileName);
    const long expectedLocations[] = {1000, 1001, 1004, 1005, 1006, 1007, 1008, 1009};
    long row = 7;
    for (long loc : expectedLocations) {
        SCOPED_TRACE(loc);
        EXPECT_NEAR(cells.at("B" + std::to_string(row)).number, ds->timeOfLocation(loc), 1e-12);
        EXPECT_NEAR(cells.at("C" + std::to_string(row)).number, valueAt(*ds, 2, loc), 1e-12);
        ++row;
    }
    EXPECT_EQ(cells.at("C10").number, 3.5);
    EXPECT_EQ(cells.count("B15"), 0u);
}

TEST_F(ExportTest, RescaledTimeGoesToClipboardAndWorkbookButTheFileKeepsMilliseconds) {
    // 1000 samples per second: location k lies at k - 1 ms, or (k - 1) / 1000 s.
    const std::string set = write(3000, 1000);
    SettingsValues::writeIniStr(set, "settings", "Change Time", "T");
    SettingsValues::writeIniStr(set, "settings", "Change Time Factor", "1000");
    SettingsValues::writeIniStr(set, "settings", "Change Time Units", "s");
    DataSet* ds = open(set);
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->timeUnits(), "s");

    // Times passed to the export are in the rescaled unit: 1.234 s is 1234 ms, and the clipboard
    // shows seconds.
    ASSERT_TRUE(
        DataExport::copyDataToClipboardOnly(*ds, 1, DataExport::CopyTimes, 1.234, 1.236).done);
    EXPECT_EQ(ui.clipboard(), "1.234\r\n1.235\r\n1.236\r\n");

    const auto file = DataExport::copyGraphNrDataToFile(*ds, 1, 1.234, 1.235, dir.file("out.txt"));
    ASSERT_TRUE(file.done);
    const auto got = lines(readBytes(file.fileName));
    ASSERT_EQ(got.size(), 2u);
    // The text file converts back: 1.234 s is written as 1234.0000 ms.
    EXPECT_EQ(got[0].substr(0, got[0].find(',')), "1234.0000");

    const auto book = DataExport::copyDataToExcel(*ds, 1, "Distance (m)", 1.234, 1.235, "info");
    ASSERT_TRUE(book.done) << book.failure;
    const auto cells = readFirstSheet(book.fileName);
    // The workbook takes the rescaled unit in its header and in its values.
    EXPECT_EQ(cells.at("B6").text, "Time (s)");
    EXPECT_NEAR(cells.at("B7").number, 1.234, 1e-12);
    EXPECT_NEAR(cells.at("B8").number, 1.235, 1e-12);
}

TEST_F(ExportTest, RescaledClipboardTimesTellEverySampleApart) {
    // Rescaled clipboard times must keep enough digits to differ sample by sample. At 1 MHz
    // locations 1001 and 1002 are 1.000 and 1.001 ms, so 0.001 and 0.001001 s; at 100 kHz they are
    // 10 and 10.01 ms.
    const struct {
        const char* name;
        long speedHz;
        bool rescaled;
        std::vector<std::string> firstTimes; // of locations 1001 and 1002
    } cases[] = {
        {"1 MHz in seconds", 1000000, true, {"0.001", "0.001001"}},
        {"100 kHz in seconds", 100000, true, {"0.01", "0.01001"}},
        {"1 MHz in ms keeps 0.0###", 1000000, false, {"1.0", "1.001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string set = write(3000, c.speedHz);
        if (c.rescaled) {
            SettingsValues::writeIniStr(set, "settings", "Change Time", "T");
            SettingsValues::writeIniStr(set, "settings", "Change Time Factor", "1000");
            SettingsValues::writeIniStr(set, "settings", "Change Time Units", "s");
        }
        DataSet* ds = open(set);
        ASSERT_NE(ds, nullptr);
        for (const int type : {DataExport::CopyTimes, DataExport::CopyPairs}) {
            SCOPED_TRACE(type);
            ui.clear();
            ASSERT_TRUE(DataExport::copyDataToClipboardOnly(*ds, 1, type, ds->timeOfLocation(1001),
                                                            ds->timeOfLocation(2000))
                            .done);
            const auto got = lines(ui.clipboard());
            ASSERT_EQ(got.size(), 1000u);
            std::set<std::string> times;
            for (const auto& line : got) {
                times.insert(line.substr(0, line.find(',')));
            }
            EXPECT_EQ(times.size(), got.size()) << "two samples share a time";
            EXPECT_EQ(got[0].substr(0, got[0].find(',')), c.firstTimes[0]);
            EXPECT_EQ(got[1].substr(0, got[1].find(',')), c.firstTimes[1]);
        }
        // Closed before the next case's write replaces the same set.
        DataSetRegistry::closeAllDataSets();
    }
}

TEST_F(ExportTest, ExportsRefuseTheSetsOwnFilesAndFilesThatAreNotRegular) {
    // A target that is one of the set's files by any path, or that is not a regular file, must be
    // refused by both exports with the reason in failure.
    const std::string set = write(2000, 1000000, 0.05, 0.9);
    DataSet* ds = open(set);
    ASSERT_NE(ds, nullptr);
    ds->storeRemovedPt(ds->timeOfLocation(300), 2, 1);
    const std::string raw = data_ + "/set.raw";
    const std::string points = data_ + "/set.r01";
    // The removed point stored on graph 2 is what makes this file exist.
    ASSERT_TRUE(fs::exists(points));
    fs::create_directories(dir.file("elsewhere"));
    fs::create_hard_link(raw, dir.file("elsewhere/hard.raw"));
    fs::create_symlink(set, dir.file("elsewhere/link.txt"));
    ASSERT_EQ(::mkfifo(dir.file("elsewhere/fifo.txt").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir.file("elsewhere/null.txt"));
    const struct {
        const char* name;
        std::string target;
        const char* why;
    } cases[] = {
        {"the set file", set, "is one of the files of the data set"},
        {"the raw file", raw, "is one of the files of the data set"},
        {"a point file", points, "is one of the files of the data set"},
        {"the raw file under another spelling", data_ + "/./set.raw",
         "is one of the files of the data set"},
        {"a hard link to the raw file", dir.file("elsewhere/hard.raw"),
         "is one of the files of the data set"},
        {"a symbolic link to the set file", dir.file("elsewhere/link.txt"),
         "is one of the files of the data set"},
        {"a FIFO", dir.file("elsewhere/fifo.txt"), "not a regular file"},
        {"a link to a device", dir.file("elsewhere/null.txt"), "not a regular file"},
    };
    // Saved so the end can prove none of the set's files was written.
    const std::string setBefore = readBytes(set), rawBefore = readBytes(raw),
                      pointsBefore = readBytes(points);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        const auto text = DataExport::copyGraphNrDataToFile(*ds, 2, ds->timeOfLocation(100),
                                                            ds->timeOfLocation(200), c.target);
        EXPECT_FALSE(text.done);
        EXPECT_NE(text.failure.find(c.why), std::string::npos) << text.failure;
        EXPECT_EQ(ui.messages(), std::vector<std::string>{"Error - while copying data to a file"});
        const auto book =
            DataExport::copyDataToExcel(*ds, 2, "Distance (m)", ds->timeOfLocation(100),
                                        ds->timeOfLocation(200), "info", c.target);
        EXPECT_FALSE(book.done);
        EXPECT_NE(book.failure.find(c.why), std::string::npos) << book.failure;
    }
    EXPECT_EQ(readBytes(set), setBefore);
    EXPECT_EQ(readBytes(raw), rawBefore);
    EXPECT_EQ(readBytes(points), pointsBefore);
    // The link and the FIFO stay as they were, not replaced by regular files.
    EXPECT_TRUE(fs::is_symlink(dir.file("elsewhere/null.txt")));
    EXPECT_EQ(fs::status(dir.file("elsewhere/fifo.txt")).type(), fs::file_type::fifo);
    // An ordinary file of another name beside the set is still written.
    EXPECT_TRUE(DataExport::copyGraphNrDataToFile(*ds, 2, ds->timeOfLocation(100),
                                                  ds->timeOfLocation(200), data_ + "/set.txt")
                    .done);
}

TEST_F(ExportTest, TheNextExportRemovesTemporaryFilesOfKilledExports) {
    DataSet* ds = open(write(2000));
    ASSERT_NE(ds, nullptr);
    // Left by a process that no longer runs, by one that still runs, and a file not ours.
    const std::string dead = data_ + "/.out.txt.999999999.1f2e.0.part";
    // The parent process runs for the whole test, so its number marks a live export.
    const std::string alive = data_ + "/.out.txt." + std::to_string(::getppid()) + ".1f2e.0.part";
    const std::string other = data_ + "/.notes.part";
    for (const auto& f : {dead, alive, other}) {
        writeBytes(f, std::string(4096, 'x'));
    }
    ASSERT_TRUE(DataExport::copyGraphNrDataToFile(*ds, 1, ds->timeOfLocation(100),
                                                  ds->timeOfLocation(200), data_ + "/out.txt")
                    .done);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(ExportTest, AWorkbookNoProgramCanOpenIsNamedToTheUser) {
    // When no program opens the workbook, the user gets NoSpreadsheetProgram and the path;
    // fileName is absolute and normalized either way.
    DataSet* ds = open(write(2000));
    ASSERT_NE(ds, nullptr);
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        ui.clear();
        ui.setOpenDocumentResult(opens);
        const auto book =
            DataExport::copyDataToExcel(*ds, 1, "Distance (m)", ds->timeOfLocation(100),
                                        ds->timeOfLocation(200), "info", dir.file("b.xlsx"));
        ASSERT_TRUE(book.done) << book.failure;
        EXPECT_EQ(book.fileName, fs::absolute(dir.file("b.xlsx")).lexically_normal().string());
        if (opens) {
            EXPECT_TRUE(ui.messages().empty());
        } else {
            EXPECT_EQ(ui.messages(),
                      std::vector<std::string>{std::string(DataExport::NoSpreadsheetProgram) +
                                               "\r\n" + book.fileName});
        }
    }
}

TEST(ExportWorkbookCheck, FindsAWorksheetThatIsNotWhole) {
    TempDir dir;
    const std::string book = dir.file("b.xlsx");
    std::vector<double> times(10, 1.5), values(10, 2.5);
    // Ten rows start at row 7 and end at 16, so checkComplete passes with 16 and must throw
    // NumberedError when asked for 17.
    ExportWorkbook::write(book, "info", "Time (ms)", "Distance (m)", times, values);
    EXPECT_NO_THROW(ExportWorkbook::checkComplete(book, 16));
    EXPECT_EQ(readFirstSheet(book).at("C16").number, 2.5);
    // The same workbook read as one whose rows should have gone further.
    EXPECT_THROW(ExportWorkbook::checkComplete(book, 17), NumberedError);
    const std::string whole = readBytes(book);
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"worksheet bytes changed",
         [&] {
             std::string b = whole;
             // Flips one byte a short way past the worksheet's entry name, so the archive is
             // changed inside.
             const auto at = b.find("xl/worksheets/sheet1.xml") + 40;
             b[at] = static_cast<char>(b[at] ^ 0x55);
             return b;
         }()},
        {"empty", ""},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        writeBytes(dir.file("d.xlsx"), d.bytes);
        EXPECT_THROW(ExportWorkbook::checkComplete(dir.file("d.xlsx"), 16), NumberedError);
    }
    // A missing workbook also throws NumberedError.
    EXPECT_THROW(ExportWorkbook::checkComplete(dir.file("missing.xlsx"), 16), NumberedError);
}

} // namespace
