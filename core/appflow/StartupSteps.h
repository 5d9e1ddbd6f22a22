#pragma once

#include <string>
#include <vector>

// The start-up of the windowed program, without its windows: the command line, the drivers
// folder, the installation-path check and the opening of a set file named on the command line.
// Messages go through the user interaction in force.
namespace StartupSteps {

extern const char* const PeriodWarning;

// The set file named on the command line: every double quote removed; empty when 5 characters
// or fewer remain.
std::string commandLinePath(const std::string& commandLine);

// The set file named by the program's arguments that remain once the toolkit has taken its own
// options (the program's name excluded): one argument is the path exactly as given, quotes and
// blanks included; none gives no path. More than one gives no path, and problem the message
// to show.
std::string argumentsPath(const std::vector<std::string>& arguments, std::string& problem);

// Whether the set file at path may be opened at start: it exists, its "DataCollector" names a
// kind this program converts and its download had no errors. Shows "The file ... had errors
// while downloading and could not be opened." or "Could not open " + path when it may not.
bool commandLineFileOpens(const std::string& path);

// installFolder + "/drivers", a doubled "/" collapsed to one.
std::string driversFolder(const std::string& installFolder);

// Shows the period warning when the folder's path contains "."; answers whether it did.
bool warnAboutPeriod(const std::string& installFolder);

// Opens the set file as the first data set, not silently; shows "Could not open " + path when
// the opening raises an error. Answers whether the data set opened.
bool openCommandLineFile(const std::string& path);

} // namespace StartupSteps
