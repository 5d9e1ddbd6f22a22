/*
 * Exports one graph's samples of a data set, over a time range, to the clipboard as text, to a
 * comma-separated text file or to a spreadsheet workbook. It also builds the default export file
 * names. Each export checks the graph, turns its two times into a location range with
 * locationRange, and reads values in blocks through forEachValue. Failures are caught and returned
 * in an Outcome together with a short message, not thrown. Files go through ExportFile and are
 * committed only after all data was written, and checkExportTarget first refuses the set's own
 * files and non-regular paths. Default names come from the set file's name, channel and graph
 * number, and move to the user's data folder when the set's folder cannot be written.
 */
#include "core/analysis/DataExport.h"

#include "core/analysis/ExportFile.h"
#include "core/analysis/ExportWorkbook.h"
#include "core/analysis/FastNumberFormat.h"
#include "core/base/ErrorSource.h"
#include "core/base/Messages.h"
#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"
#include "core/base/SetFile.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace DataExport {

// Shown, followed by the workbook's full name, when openDocument answers false.
const char* const NoSpreadsheetProgram =
    "No spreadsheet program could open the workbook. It was saved as:";

namespace {

// Locations read from the data set at a time.
constexpr long kValuesPerRead = 65536;
// Clipboard progress is shown after every 1024 lines, counted from the start of the range.
constexpr long kClipboardLinesPerChunk = 1024;
// File progress is shown at each location that is a multiple of 512.
constexpr long kFileProgressStep = 512;

// Throws for a graph number the set does not have or for a deleted graph. Each export calls it
// first, so a bad number fails before any reading.
const Graph& requireGraph(const DataSet& data, long graphNr) {
    const Graph* g = data.graph(graphNr);
    if (!g || g->deleted()) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataExport,
                            "No graph " + std::to_string(graphNr));
    }
    return *g;
}

std::string folderOf(const std::string& path) {
    const std::string folder = Paths::folderOf(path);
    // A bare file name has an empty folder, which becomes the current folder ".".
    return folder.empty() ? std::string(".") : folder;
}

std::string timeOfDay(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Example: 14:05:09 local time gives "_14h05m09".
    std::snprintf(text, sizeof text, "_%02dh%02dm%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string fullName(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    // An absolute, normalised name for messages and the clipboard; on error, the name as given.
    return ec ? path : absolute.lexically_normal().string();
}

void showProgress(const std::string& percent) {
    userInteraction().setProgressText(percent + " % done");
    // Lets the interface redraw the progress text in the middle of a long export loop.
    userInteraction().processEvents();
}

// Optional decimals of a clipboard time. On a rescaled axis "0.0###" would show a thousand
// samples of a 1 MHz set in seconds as one time, so it gets as many as one sample's interval
// needs; other sets keep the pattern.
int clipboardTimeDecimals(const DataSet& data) {
    constexpr int usual = 3, most = 8; // FastNumberFormat writes 9 decimals at most
    const double m = data.timeMultiplier();
    const double step = std::fabs(data.pointInterval() / m);
    // No rescale (m == 1), or a step that is zero, not a number or infinite, keeps the usual
    // three.
    if (m == 1 || !(step > 0) || !std::isfinite(step)) {
        return usual;
    }
    // Example: a 0.001 ms interval shown in seconds (m = 1000) is a step of 1e-6, so needed = 6
    // and the answer is 5 optional decimals after the one always written. The 1e-9 keeps a step of
    // exactly 0.001, whose logarithm may come out a hair above 3, at needed = 3 rather than 4.
    const int needed = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return std::clamp(needed - 1, usual, most);
}

// Values of locations first..first+count-1 in reads of kValuesPerRead; body(location, value,
// removed) for each.
template <typename Body>
void forEachValue(DataSet& data, long graphNr, long first, long last, bool useRemoved,
                  bool useMoved, Body body) {
    const long total = last - first + 1;
    if (total <= 0) {
        return;
    }
    // The buffers hold one read and never more than the range, so a short range does not allocate
    // 65536 entries.
    const auto size = static_cast<std::size_t>(std::min(kValuesPerRead, total));
    std::vector<double> values(size);
    std::vector<std::uint8_t> removed(size);
    for (long start = first; start <= last; start += kValuesPerRead) {
        // Example: locations 0..99999 are read as 65536 and then 34464.
        const long count = std::min(kValuesPerRead, last - start + 1);
        data.getLocationValues(graphNr, start, count, useRemoved, useMoved, values.data(),
                               removed.data());
        for (long k = 0; k < count; ++k) {
            body(start + k, values[static_cast<std::size_t>(k)],
                 removed[static_cast<std::size_t>(k)] != 0);
        }
    }
}

} // namespace

void locationRange(const DataSet& data, double time1, double time2, long& start, long& end) {
    // std::min and std::max would pass over a second time that is not a number.
    if (std::isnan(time1) || std::isnan(time2)) {
        throw NumberedError(ErrorNumber::Overflow, ErrorSource::DataExport, "Time is not a number");
    }
    // The times may come in either order; the earlier one gives start.
    start = data.locationOfTime(std::min(time1, time2));
    end = data.locationOfTime(std::max(time1, time2));
}

// -------------------------------------------------------------------------------------------
// Clipboard

Outcome copyDataToClipboardOnly(DataSet& data, long graphNr, int copyType,
                                double lineTime1MilliSec, double lineTime2MilliSec) {
    Outcome out;
    std::string text;
    try {
        requireGraph(data, graphNr);
        // copyType must lie in CopyTimes..CopyPairs; any other value throws before anything is
        // read.
        if (copyType < CopyTimes || copyType > CopyPairs) {
            throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::DataExport,
                                "Unknown copy type " + std::to_string(copyType));
        }
        const double m = data.timeMultiplier();
        const double dt = data.pointInterval();
        const double t0 = data.timeOrigin();
        long start = 0, end = 0;
        locationRange(data, lineTime1MilliSec, lineTime2MilliSec, start, end);
        const long n = end - start + 1;
        // Declining returns an Outcome with done false and no failure text, and the clipboard
        // keeps its old content.
        if (n > ClipboardConfirmLimit &&
            !userInteraction().askYesNo("Confirm", "This will copy " + std::to_string(n) +
                                                       " points to the clipboard. Continue?")) {
            return out;
        }
        // A rough number of bytes per line, larger for time and value pairs, to limit reallocation
        // of the growing text.
        text.reserve(static_cast<std::size_t>(n) * (copyType == CopyPairs ? 24 : 14));
        // Time of a location in display units: the raw time divided by the multiplier.
        auto timeOf = [&](long i) { return (static_cast<double>(i) * dt + t0) / m; };
        const int timeDecimals = clipboardTimeDecimals(data);
        auto lineDone = [&](long location) {
            const long done = location - start + 1;
            if (done % kClipboardLinesPerChunk == 0) {
                showProgress(formatNumber(
                    100.0 * static_cast<double>(done) / static_cast<double>(n), "##0.0"));
            }
        };
        if (copyType == CopyTimes) {
            // A sample never received has no time of its own to copy either.
            const bool gaps = data.notReceivedBetween(start, end) > 0;
            for (long i = start; i <= end; ++i) {
                if (!gaps || !data.locationNotReceived(i)) {
                    FastNumberFormat::append(text, timeOf(i), 1, timeDecimals);
                    text += "\r\n";
                }
                // Progress counts every location, written or skipped, so it reaches 100 % at the
                // end of the range.
                lineDone(i);
            }
        } else {
            forEachValue(data, graphNr, start, end, true, true,
                         [&](long i, double value, bool removed) {
                             // Removed points produce no line, so the text can have fewer lines
                             // than n.
                             if (!removed) {
                                 if (copyType == CopyPairs) {
                                     FastNumberFormat::append(text, timeOf(i), 1, timeDecimals);
                                     text += ',';
                                     FastNumberFormat::append(text, value, 1, 3);
                                 } else {
                                     FastNumberFormat::append(text, value, 1, 5);
                                 }
                                 text += "\r\n";
                             }
                             lineDone(i);
                         });
        }
        userInteraction().setProgressText("100 % done");
        userInteraction().processEvents();
    } catch (const std::exception& e) {
        // The exception's text goes back to the caller; the user only sees a short notice.
        out.failure = e.what();
        userInteraction().setProgressText("");
        Messages::showMessage("Error: Data not copied to clipboard");
        return out;
    }
    // Reached only after the whole loop succeeded, so a failure never leaves partial text on the
    // clipboard.
    userInteraction().setClipboardText(text);
    Messages::showMessage("Data copied to clipboard");
    userInteraction().setProgressText("");
    out.done = true;
    return out;
}

// -------------------------------------------------------------------------------------------
// One-graph file

Outcome copyGraphNrDataToFile(DataSet& data, long graphNr, double startTime, double stopTime,
                              const std::string& fileName) {
    Outcome out;
    std::string name;
    try {
        requireGraph(data, graphNr);
        double time1 = startTime, time2 = stopTime;
        // A folder settings file, when it exists and holds both Time1 and Time2, replaces the
        // requested times.
        folderSettingsRange(data, time1, time2);
        long start = 0, end = 0;
        locationRange(data, time1, time2, start, end);
        // An empty file name picks the default ".txt" name, beside the set or in the data folder.
        name = fileName.empty() ? asciiExportFileName(data, graphNr) : fileName;

        const double dt = data.pointInterval();
        const double t0 = data.timeOrigin();
        // Checked before ExportFile is created, so a refused name writes nothing.
        checkExportTarget(data, name);
        ExportFile file(name);
        std::string chunk;
        // Room beyond the 24-bytes-per-value flush threshold below, so the line that crosses it
        // does not reallocate.
        chunk.reserve(static_cast<std::size_t>(kValuesPerRead) * 32);
        auto progress = [&](long location) {
            showProgress(formatNumber(
                static_cast<double>(location) / static_cast<double>(end) * 100.0, "0.0"));
        };
        forEachValue(
            data, graphNr, start, end, true, true, [&](long i, double value, bool removed) {
                if (!removed) {
                    // Unlike the clipboard, the file holds raw times, not divided by the time
                    // multiplier.
                    FastNumberFormat::append(chunk, static_cast<double>(i) * dt + t0, 4, 0);
                    chunk += ',';
                    FastNumberFormat::append(chunk, value, 6, 0);
                    chunk += "\r\n";
                }
                if (i % kFileProgressStep == 0) {
                    progress(i);
                }
                // Written out in pieces of about 1.5 million bytes (65536 × 24), so memory stays
                // bounded for any length of range.
                if (chunk.size() >= static_cast<std::size_t>(kValuesPerRead) * 24) {
                    file.write(chunk);
                    chunk.clear();
                }
            });
        file.write(chunk);
        progress(end);
        // Committed only after the last piece and the final progress; an exception before this
        // point skips the commit.
        file.commit();
    } catch (const std::exception& e) {
        out.failure = e.what();
        // On failure the name is reported as given, not turned into a full name.
        out.fileName = name;
        userInteraction().setProgressText("");
        Messages::showMessage("Error - while copying data to a file");
        return out;
    }
    out.done = true;
    out.fileName = fullName(name);
    // The full name replaces the clipboard content, so the user can paste it into another program.
    userInteraction().setClipboardText(out.fileName);
    Messages::showMessage("Data copied to [nl]" + out.fileName +
                          "[nl][nl]The full name of this file (with path) has been copied to the "
                          "clipboard.[nl]It can be pasted into the 'Open Ascii File' box of the "
                          "target program.");
    userInteraction().setProgressText("");
    return out;
}

// -------------------------------------------------------------------------------------------
// Workbook

Outcome copyDataToExcel(DataSet& data, long graphNr, const std::string& unitsHeader,
                        double lineTime1MilliSec, double lineTime2MilliSec,
                        const std::string& currentGraphInfo, const std::string& workbookName) {
    Outcome out;
    std::string name;
    try {
        requireGraph(data, graphNr);
        const double m = data.timeMultiplier();
        const std::string unit = data.timeUnits();
        bool hasRemoved = false, hasMoved = false;
        // These two flags decide whether forEachValue below asks for removed and moved points at
        // all.
        try {
            hasRemoved = data.graphHasRemovedPts(graphNr);
            hasMoved = data.graphHasMovedPts(graphNr);
        } catch (const std::exception&) {
            // A count that cannot be read counts as none.
        }
        long start = 0, end = 0;
        locationRange(data, lineTime1MilliSec, lineTime2MilliSec, start, end);
        // An empty range shows its own message and returns without creating any file.
        if (end < start) {
            Messages::showMessage(
                "Error - no points found in current range. No data copied to Excel");
            out.failure = "no locations in the range";
            return out;
        }
        // Time step and origin are divided by the multiplier once, outside the loop.
        const double dtm = data.pointInterval() / m;
        const double t0m = data.timeOrigin() / m;
        // All kept times and values are gathered in memory, because the workbook writer takes them
        // as whole vectors.
        std::vector<double> times, values;
        times.reserve(static_cast<std::size_t>(end - start + 1));
        values.reserve(times.capacity());
        forEachValue(data, graphNr, start, end, hasRemoved, hasMoved,
                     [&](long l, double value, bool removed) {
                         if (!removed) {
                             times.push_back(static_cast<double>(l) * dtm + t0m);
                             values.push_back(value);
                         }
                         // Every 65536 locations, when the low 16 bits are zero, the interface
                         // gets to handle its events.
                         if ((l & 0xFFFF) == 0) {
                             userInteraction().processEvents();
                         }
                     });
        name = workbookName.empty() ? workbookFileName(data, graphNr) : workbookName;
        checkExportTarget(data, name);
        ExportFile file(name);
        // ExportWorkbook::write then writes the temporary file by name, and commit follows only
        // when that write did not throw.
        file.releaseForWriter();
        ExportWorkbook::write(file.temporaryName(), currentGraphInfo, "Time (" + unit + ")",
                              unitsHeader, times, values);
        file.commit();
    } catch (const std::exception& e) {
        out.failure = e.what();
        out.fileName = name;
        Messages::showMessage("Error - while copying data to Excel");
        return out;
    }
    out.done = true;
    out.fileName = fullName(name);
    if (!userInteraction().openDocument(out.fileName)) {
        // Without this the user would see nothing at all of a workbook that was written.
        Messages::showMessage(std::string(NoSpreadsheetProgram) + "[nl]" + out.fileName);
    }
    return out;
}

// -------------------------------------------------------------------------------------------
// Names and folders

void checkExportTarget(const DataSet& data, const std::string& path) {
    // Writing over any file of the open data set is refused.
    if (data.setFile().isOwnFile(path)) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataExport,
                            path + " is one of the files of the data set " + data.setFileName() +
                                "; choose another file");
    }
    // An empty answer means the path is acceptable; otherwise it is the description used in the
    // error.
    const std::string notRegular = Paths::notRegularProblem(path);
    if (!notRegular.empty()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataExport,
                            "Cannot write " + notRegular);
    }
}

std::string exportFileName(const std::string& setFilePath, long channel, long graphNr,
                           const std::string& extension, bool setFolderWritable,
                           const std::string& dataFolder, std::time_t now) {
    char graphDigits[24];
    // Graph numbers get at least two digits: graph 3 gives "G03".
    std::snprintf(graphDigits, sizeof graphDigits, "%02ld", graphNr);
    const std::string suffix = "_Ch" + std::to_string(channel) + "G" + graphDigits;
    std::string root = Paths::changeExtension(setFilePath, "");
    // Example: "/d/run.set" becomes "/d/run." and then "/d/run"; channel 2, graph 3 and ".txt"
    // give "/d/run_Ch2G03.txt".
    root.pop_back(); // the period
    if (!setFolderWritable) {
        // Only the file name part is kept, moved into the data folder.
        root = dataFolder + "/" + Paths::fileNameOnly(root);
        // A data folder ending in '/' would give "//"; every doubled slash in the result is
        // collapsed until none is left.
        for (auto pos = root.find("//"); pos != std::string::npos; pos = root.find("//")) {
            root.erase(pos, 1);
        }
    }
    const std::string name = root + suffix + extension;
    // An existing file is never chosen directly: the time of day is added, giving for example
    // "/d/run_Ch2G03_14h05m09.txt".
    return Paths::fileExists(name) ? root + suffix + timeOfDay(now) + extension : name;
}

namespace {

std::string exportName(const DataSet& data, long graphNr, const std::string& extension) {
    const Graph& g = requireGraph(data, graphNr);
    const std::string& set = data.setFileName();
    const auto& check = services().folderWritable;
    // An installed folderWritable service replaces the probe below.
    const bool writable = check ? check(folderOf(set)) : folderWritable(folderOf(set));
    // The data folder is created when asked for, so it is asked for only when needed.
    return exportFileName(set, g.channelNr1to5(), graphNr, extension, writable,
                          writable ? std::string() : UserFolders::dataFolder(), services().now());
}

} // namespace

std::string asciiExportFileName(const DataSet& data, long graphNr) {
    return exportName(data, graphNr, ".txt");
}

std::string workbookFileName(const DataSet& data, long graphNr) {
    return exportName(data, graphNr, ".xlsx");
}

bool folderWritable(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    const std::string base = folder.empty() ? std::string(".") : folder;
    // The process id and a counter make each probe name unique, across processes and across
    // threads of this one.
    const std::string probe = base + (base.back() == '/' ? "" : "/") + ".qn2-write-probe." +
                              std::to_string(::getpid()) + "." + std::to_string(counter++);
    // O_EXCL fails rather than opening an existing file, so nothing already in the folder is
    // touched. Any failure, a name clash included, answers false.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool folderSettingsRange(const DataSet& data, double& time1, double& time2) {
    // The set's folder settings file number 1; without it the times stay as passed.
    const std::string name = data.setFile().customFileName(CustomFileKind::FolderSettings, 1);
    if (!Paths::fileExists(name)) {
        return false;
    }
    SetFile folder;
    folder.setUp(name);
    try {
        const double t1 = folder.getSetDouble("settings", "Time1");
        const double t2 = folder.getSetDouble("settings", "Time2");
        // Both values are read before either is stored, so after a failed read time1 and time2
        // keep what the caller passed.
        time1 = t1;
        time2 = t2;
        return true;
    } catch (const NumberedError&) {
        // A value that getSetDouble cannot read, reported as NumberedError, answers false.
        return false;
    }
}

} // namespace DataExport
