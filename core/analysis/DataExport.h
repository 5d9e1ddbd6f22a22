#pragma once

#include <ctime>
#include <string>

class DataSet;

// The exports of a graph's data: to the clipboard (times, values or time-value pairs), to a
// one-graph text file, and to a spreadsheet workbook. Times passed in are in the data set's
// time unit and become locations by the data set's time-to-location rule; the two times may
// come in either order. Each export reports to the person at the screen with the system's own
// texts (Messages::showMessage, userInteraction()) and never throws; the outcome says what was
// done for callers that carry on (the graph window, the qn2 tool).
namespace DataExport {

enum CopyType { CopyTimes = 0, CopyValues = 1, CopyPairs = 2 };

// Shown, followed by the workbook's full name on a line of its own, when no program opens it.
extern const char* const NoSpreadsheetProgram;

// Largest clipboard copy made without asking.
constexpr long ClipboardConfirmLimit = 32767;
// Rows of one two-column block of the workbook.
constexpr long RowsPerBlock = 65000;

struct Outcome {
    bool done = false;    // the export is complete (false also when the person said No)
    std::string fileName; // the file written, for the file and workbook exports
    std::string failure;  // what went wrong, beyond the message shown; empty when done
};

// Locations of the smaller and of the larger of two times. Throws NumberedError for a time that
// is not a number.
void locationRange(const DataSet& data, double time1, double time2, long& start, long& end);

// Copies times (0), values (1) or time-value pairs (2) of the graph's locations between the two
// times to the clipboard, one line each, CR LF after each line. Values and pairs leave removed
// locations out; times list every location. Asks "Confirm" above 32767 locations.
Outcome copyDataToClipboardOnly(DataSet& data, long graphNr, int copyType,
                                double lineTime1MilliSec, double lineTime2MilliSec);

// Writes the graph's locations between the two times (or between the "Time1" and "Time2" of
// the folder's dir-settings.txt when that file has them) as lines of time in ms "," value,
// removed locations left out, to fileName or, when it is empty, to asciiExportFileName. The
// file appears under its name only when it is complete; its full name goes to the clipboard.
Outcome copyGraphNrDataToFile(DataSet& data, long graphNr, double startTime,
                              double stopTime, const std::string& fileName = {});

// Writes a new workbook holding the graph's time and value columns between the two times in
// blocks of 65,000 rows (rows 7 on; headers in rows 5 and 6; columns B-C, D-E, ...), times in
// the data set's time unit, to workbookName or, when empty, to the text export's name with
// ".xlsx"; then asks the desktop to open it, and when no program can, shows
// NoSpreadsheetProgram with the workbook's full name. unitsHeader is the Y-axis text,
// currentGraphInfo the graph's information text.
Outcome copyDataToExcel(DataSet& data, long graphNr, const std::string& unitsHeader,
                        double lineTime1MilliSec, double lineTime2MilliSec,
                        const std::string& currentGraphInfo,
                        const std::string& workbookName = {});

// Throws NumberedError 75 when path is one of the data set's own files (by file identity, so
// links and other spellings count) or exists and is not a regular file. The exports check their
// file with it; other writers of pictures and files chosen by name use it too.
void checkExportTarget(const DataSet& data, const std::string& path);

// Name of the one-graph file of a graph: beside the set file when its folder can be written,
// else in the program's data folder; the time of day is added when that file exists.
std::string asciiExportFileName(const DataSet& data, long graphNr);
// The same rule with ".xlsx".
std::string workbookFileName(const DataSet& data, long graphNr);

// The naming rule itself. extension includes its ".". now gives the time of day used when the
// plain name is taken.
std::string exportFileName(const std::string& setFilePath, long channel, long graphNr,
                            const std::string& extension, bool setFolderWritable,
                            const std::string& dataFolder, std::time_t now);

// True when a file can be created in the folder (tried with a probe file that is removed at
// once), so read-only file systems count as read-only for the superuser too. The naming rule
// asks services().folderWritable instead when one is installed.
bool folderWritable(const std::string& folder);

// "Time1" and "Time2" of section "settings" of the data set's dir-settings.txt. False when the
// file is absent or either key is not a number.
bool folderSettingsRange(const DataSet& data, double& time1, double& time2);

} // namespace DataExport
