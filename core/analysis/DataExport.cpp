#include "core/analysis/DataExport.h"

#include "core/analysis/ExportFile.h"
#include "core/analysis/ExportWorkbook.h"
#include "core/analysis/FastNumberFormat.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/base/Paths.h"
#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"
#include "core/base/UserInteraction.h"
#include "core/base/UserFolders.h"
#include "core/base/SetFile.h"
#include "core/base/Messages.h"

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

const char* const NoSpreadsheetProgram =
    "No spreadsheet program could open the workbook. It was saved as:";

namespace {

constexpr const char* kSource = "Data Export";
// Locations read from the data set at a time.
constexpr long kValuesPerRead = 65536;
constexpr long kClipboardLinesPerChunk = 1024;
constexpr long kFileProgressStep = 512;

FolderWritableCheck folderCheck = nullptr;

const Graph& requireGraph(const DataSet& data, long graphNr) {
    const Graph* g = data.graph(graphNr);
    if (!g || g->bDeleted()) {
        throw NumberedError(9, kSource, "No graph " + std::to_string(graphNr));
    }
    return *g;
}

std::string folderOf(const std::string& path) {
    std::string folder, name;
    Paths::SplitFolderAndName(path, folder, name);
    return folder.empty() ? std::string(".") : folder;
}

std::string timeOfDay(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "_%02dh%02dm%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string fullName(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

void showProgress(const std::string& percent) {
    userInteraction().setProgressText(percent + " % done");
    userInteraction().processEvents();
}

// Optional decimals of a clipboard time. On a rescaled axis "0.0###" would show a thousand
// samples of a 1 MHz set in seconds as one time, so it gets as many as one sample's interval
// needs; other sets keep the pattern.
int clipboardTimeDecimals(const DataSet& data) {
    constexpr int usual = 3, most = 8; // FastNumberFormat writes 9 decimals at most
    const double m = data.dTimeMultiplier();
    const double step = std::fabs(data.dPointInterval() / m);
    if (m == 1 || !(step > 0) || !std::isfinite(step)) {
        return usual;
    }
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
    const auto size = static_cast<std::size_t>(std::min(kValuesPerRead, total));
    std::vector<double> values(size);
    std::vector<std::uint8_t> removed(size);
    for (long start = first; start <= last; start += kValuesPerRead) {
        const long count = std::min(kValuesPerRead, last - start + 1);
        data.GetLocationValues(graphNr, start, count, useRemoved, useMoved, values.data(),
                               removed.data());
        for (long k = 0; k < count; ++k) {
            body(start + k, values[static_cast<std::size_t>(k)],
                 removed[static_cast<std::size_t>(k)] != 0);
        }
    }
}

} // namespace

void LocationRange(const DataSet& data, double time1, double time2, long& rlStart, long& rlEnd) {
    // std::min and std::max would pass over a second time that is not a number.
    if (std::isnan(time1) || std::isnan(time2)) {
        throw NumberedError(ErrorNumbers::Overflow, kSource, "Time is not a number");
    }
    rlStart = data.lLocationOfTime(std::min(time1, time2));
    rlEnd = data.lLocationOfTime(std::max(time1, time2));
}

// -------------------------------------------------------------------------------------------
// Clipboard

Outcome CopyDataToClipboardOnly(DataSet& data, long vlGraphNr, int vccCopyType,
                                double vdLineTime1MilliSec, double vdLineTime2MilliSec) {
    Outcome out;
    std::string text;
    try {
        requireGraph(data, vlGraphNr);
        if (vccCopyType < CopyTimes || vccCopyType > CopyPairs) {
            throw NumberedError(5, kSource, "Unknown copy type " + std::to_string(vccCopyType));
        }
        const double m = data.dTimeMultiplier();
        const double dt = data.dPointInterval();
        const double t0 = data.dTimeOrigin();
        long iStart = 0, iEnd = 0;
        LocationRange(data, vdLineTime1MilliSec, vdLineTime2MilliSec, iStart, iEnd);
        const long n = iEnd - iStart + 1;
        if (n > ClipboardConfirmLimit &&
            !userInteraction().askYesNo("Confirm", "This will copy " + std::to_string(n) +
                                                       " points to the clipboard. Continue?")) {
            return out;
        }
        text.reserve(static_cast<std::size_t>(n) * (vccCopyType == CopyPairs ? 24 : 14));
        auto timeOf = [&](long i) { return (static_cast<double>(i) * dt + t0) / m; };
        const int timeDecimals = clipboardTimeDecimals(data);
        auto lineDone = [&](long location) {
            const long done = location - iStart + 1;
            if (done % kClipboardLinesPerChunk == 0) {
                showProgress(formatNumber(
                    100.0 * static_cast<double>(done) / static_cast<double>(n), "##0.0"));
            }
        };
        if (vccCopyType == CopyTimes) {
            // A sample never received has no time of its own to copy either.
            const bool gaps = data.lNotReceivedBetween(iStart, iEnd) > 0;
            for (long i = iStart; i <= iEnd; ++i) {
                if (!gaps || !data.bLocationNotReceived(i)) {
                    FastNumberFormat::append(text, timeOf(i), 1, timeDecimals);
                    text += "\r\n";
                }
                lineDone(i);
            }
        } else {
            forEachValue(data, vlGraphNr, iStart, iEnd, true, true,
                         [&](long i, double value, bool removed) {
                             if (!removed) {
                                 if (vccCopyType == CopyPairs) {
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
        out.failure = e.what();
        userInteraction().setProgressText("");
        Messages::ShowMessage("Error: Data not copied to clipboard");
        return out;
    }
    userInteraction().setClipboardText(text);
    Messages::ShowMessage("Data copied to clipboard");
    userInteraction().setProgressText("");
    out.done = true;
    return out;
}

// -------------------------------------------------------------------------------------------
// One-graph file

Outcome CopyGraphNrDataToFile(DataSet& data, long vlGraphNr, double vdStartTime,
                              double vdStopTime, const std::string& vsFileName) {
    Outcome out;
    std::string name;
    try {
        requireGraph(data, vlGraphNr);
        double time1 = vdStartTime, time2 = vdStopTime;
        bFolderSettingsRange(data, time1, time2);
        long iStart = 0, iEnd = 0;
        LocationRange(data, time1, time2, iStart, iEnd);
        name = vsFileName.empty() ? AsciiExportFileName(data, vlGraphNr) : vsFileName;

        const double dt = data.dPointInterval();
        const double t0 = data.dTimeOrigin();
        CheckExportTarget(data, name);
        ExportFile file(name);
        std::string chunk;
        chunk.reserve(static_cast<std::size_t>(kValuesPerRead) * 32);
        auto progress = [&](long location) {
            showProgress(formatNumber(
                static_cast<double>(location) / static_cast<double>(iEnd) * 100.0, "0.0"));
        };
        forEachValue(
            data, vlGraphNr, iStart, iEnd, true, true, [&](long i, double value, bool removed) {
                if (!removed) {
                    FastNumberFormat::append(chunk, static_cast<double>(i) * dt + t0, 4, 0);
                    chunk += ',';
                    FastNumberFormat::append(chunk, value, 6, 0);
                    chunk += "\r\n";
                }
                if (i % kFileProgressStep == 0) {
                    progress(i);
                }
                if (chunk.size() >= static_cast<std::size_t>(kValuesPerRead) * 24) {
                    file.write(chunk);
                    chunk.clear();
                }
            });
        file.write(chunk);
        progress(iEnd);
        file.commit();
    } catch (const std::exception& e) {
        out.failure = e.what();
        out.fileName = name;
        userInteraction().setProgressText("");
        Messages::ShowMessage("Error - while copying data to a file");
        return out;
    }
    out.done = true;
    out.fileName = fullName(name);
    userInteraction().setClipboardText(out.fileName);
    Messages::ShowMessage("Data copied to [nl]" + out.fileName +
                         "[nl][nl]The full name of this file (with path) has been copied to the "
                         "clipboard.[nl]It can be pasted into the 'Open Ascii File' box of the "
                         "target program.");
    userInteraction().setProgressText("");
    return out;
}

// -------------------------------------------------------------------------------------------
// Workbook

Outcome CopyDataToExcel(DataSet& data, long vlGraphNr, const std::string& vsUnitsHeader,
                        double vdLineTime1MilliSec, double vdLineTime2MilliSec,
                        const std::string& vsCurrentGraphInfo, const std::string& vsWorkbookName) {
    Outcome out;
    std::string name;
    try {
        requireGraph(data, vlGraphNr);
        const double m = data.dTimeMultiplier();
        const std::string unit = data.sTimeUnits();
        bool hasRemoved = false, hasMoved = false;
        try {
            hasRemoved = data.bGraphHasRemovedPts(vlGraphNr);
            hasMoved = data.bGraphHasMovedPts(vlGraphNr);
        } catch (...) {
            // A count that cannot be read counts as none.
        }
        long iStart = 0, iEnd = 0;
        LocationRange(data, vdLineTime1MilliSec, vdLineTime2MilliSec, iStart, iEnd);
        if (iEnd < iStart) {
            Messages::ShowMessage(
                "Error - no points found in current range. No data copied to Excel");
            out.failure = "no locations in the range";
            return out;
        }
        const double dtm = data.dPointInterval() / m;
        const double t0m = data.dTimeOrigin() / m;
        std::vector<double> times, values;
        times.reserve(static_cast<std::size_t>(iEnd - iStart + 1));
        values.reserve(times.capacity());
        forEachValue(data, vlGraphNr, iStart, iEnd, hasRemoved, hasMoved,
                     [&](long l, double value, bool removed) {
                         if (!removed) {
                             times.push_back(static_cast<double>(l) * dtm + t0m);
                             values.push_back(value);
                         }
                         if ((l & 0xFFFF) == 0) {
                             userInteraction().processEvents();
                         }
                     });
        name = vsWorkbookName.empty() ? sWorkbookFileName(data, vlGraphNr) : vsWorkbookName;
        CheckExportTarget(data, name);
        ExportFile file(name);
        file.releaseForWriter();
        ExportWorkbook::Write(file.temporaryName(), vsCurrentGraphInfo, "Time (" + unit + ")",
                              vsUnitsHeader, times, values);
        file.commit();
    } catch (const std::exception& e) {
        out.failure = e.what();
        out.fileName = name;
        Messages::ShowMessage("Error - while copying data to Excel");
        return out;
    }
    out.done = true;
    out.fileName = fullName(name);
    if (!userInteraction().openDocument(out.fileName)) {
        // Without this the user would see nothing at all of a workbook that was written.
        Messages::ShowMessage(std::string(NoSpreadsheetProgram) + "[nl]" + out.fileName);
    }
    return out;
}

// -------------------------------------------------------------------------------------------
// Names and folders

void CheckExportTarget(const DataSet& data, const std::string& path) {
    if (data.setFile().bIsOwnFile(path)) {
        throw NumberedError(75, kSource,
                            path + " is one of the files of the data set " + data.sSetFileName() +
                                "; choose another file");
    }
    const std::string notRegular = Paths::sNotRegularProblem(path);
    if (!notRegular.empty()) {
        throw NumberedError(75, kSource, "Cannot write " + notRegular);
    }
}

std::string sExportFileName(const std::string& setFilePath, long channel, long graphNr,
                            const std::string& extension, bool setFolderWritable,
                            const std::string& dataFolder, std::time_t now) {
    char graphDigits[24];
    std::snprintf(graphDigits, sizeof graphDigits, "%02ld", graphNr);
    const std::string suffix = "_Ch" + std::to_string(channel) + "G" + graphDigits;
    std::string root = Paths::sChangeExtension(setFilePath, "");
    root.pop_back(); // the period
    if (!setFolderWritable) {
        root = dataFolder + "/" + Paths::sNameAfterLastBackslash(root);
        for (auto pos = root.find("//"); pos != std::string::npos; pos = root.find("//")) {
            root.erase(pos, 1);
        }
    }
    const std::string name = root + suffix + extension;
    return Paths::bFileExists(name) ? root + suffix + timeOfDay(now) + extension : name;
}

namespace {

std::string exportName(const DataSet& data, long graphNr, const std::string& extension) {
    const Graph& g = requireGraph(data, graphNr);
    const std::string& set = data.sSetFileName();
    const bool writable = (folderCheck ? folderCheck : bFolderWritable)(folderOf(set));
    // The data folder is created when asked for, so it is asked for only when needed.
    return sExportFileName(set, g.lChannelNr1to5(), graphNr, extension, writable,
                           writable ? std::string() : UserFolders::sDataFolder(),
                           std::time(nullptr));
}

} // namespace

std::string AsciiExportFileName(const DataSet& data, long graphNr) {
    return exportName(data, graphNr, ".txt");
}

std::string sWorkbookFileName(const DataSet& data, long graphNr) {
    return exportName(data, graphNr, ".xlsx");
}

bool bFolderWritable(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    const std::string base = folder.empty() ? std::string(".") : folder;
    const std::string probe = base + (base.back() == '/' ? "" : "/") + ".qn2-write-probe." +
                              std::to_string(::getpid()) + "." + std::to_string(counter++);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

void SetFolderWritableCheck(FolderWritableCheck check) {
    folderCheck = check;
}

bool bFolderSettingsRange(const DataSet& data, double& rdTime1, double& rdTime2) {
    const std::string name = data.setFile().sCustomFileName(CustomFileKind::FolderSettings, 1);
    if (!Paths::bFileExists(name)) {
        return false;
    }
    SetFile folder;
    folder.Setup(name);
    try {
        const double t1 = folder.dGetSetDouble("settings", "Time1");
        const double t2 = folder.dGetSetDouble("settings", "Time2");
        rdTime1 = t1;
        rdTime2 = t2;
        return true;
    } catch (const NumberedError&) {
        return false;
    }
}

} // namespace DataExport
