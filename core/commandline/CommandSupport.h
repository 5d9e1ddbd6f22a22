#pragma once

#include "core/compression/SetReading.h"
#include "core/base/UserInteraction.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>

// Exit codes of the qn2 tool.
namespace ExitCode {
constexpr int Ok = 0;
constexpr int Failed = 1;   // the data cannot be analysed or the operation failed
constexpr int BadUsage = 2; // wrong arguments
} // namespace ExitCode

// A failure a command reports on standard error, with its exit code.
struct CommandError {
    int code;
    std::string text;
};

// Runs a command body, which answers the exit code. A CommandError is printed with its own
// code; the system's errors are printed with the Failed code.
int runCommand(const std::function<int()>& body);

// The system's texts break lines with CR LF; on a terminal a line feed is enough.
std::string withLineFeeds(const std::string& text);

// Prints "qn2: " + text on standard error.
void printError(const std::string& text);

// Parses the command line into one of app's subcommands, which runs and stores its exit code in
// rc; answers the exit code (usage errors and --help included).
int parseAndRun(CLI::App& app, int argc, char** argv, const int& rc);

// Prints a warning on standard error when the set file says its download had errors: such a
// test holds real data only up to where the download broke off.
void warnIfNotFullyDownloaded(const std::string& setFile);

// Every command file adds its subcommands through one of these; each subcommand stores its
// exit code in rc when it runs.
void addRecorderCommands(CLI::App& app, int& rc);
void addExportCommands(CLI::App& app, int& rc);
void addAnalysisCommands(CLI::App& app, int& rc);
void addCopyCommands(CLI::App& app, int& rc);
// What a command holds while it reads a data set, from before its opening to after its last
// output (SetReading: the set's lock, and a compressed set's raw data expanded in memory, so
// that nothing is written). An edit asks for the exclusive lock. Throws CommandError, with the
// cause on the line below the system's text, when the compressed data file cannot be expanded.
std::unique_ptr<SetReading> readSet(const std::string& setFile,
                                    FileLock::Mode mode = FileLock::Mode::Shared);
void addBatchCommands(CLI::App& app, int& rc);
// qn2-draw's commands (they link the chart, so Qt): see DrawingCommands.h.
void addPlotCommands(CLI::App& app, int& rc);
void addReportCommands(CLI::App& app, int& rc);
