// qn2 export: a graph's data as the one-graph text file, as a workbook, or as the clipboard
// texts on standard output.
#include "core/commandline/CommandSupport.h"

#include "core/analysis/DataExport.h"
#include "core/analysis/ExportRequest.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/Paths.h"
#include "core/base/UnattendedInteraction.h"
#include "core/base/Messages.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

struct ExportOptions {
    std::string setFile;
    long graph = 1;
    std::string from, to;
    std::string output;
    std::string format = "text";
    bool rangeGiven = false;
};

// The person at the screen, for a command line: clipboard text goes to standard output,
// messages to standard error, and the question before a large copy is answered Yes, since the
// command line asked for the copy. No document is opened: a script runs it.
class ExportInteraction final : public UnattendedInteraction {
public:
    ExportInteraction() : UnattendedInteraction(true) {}

    void showMessage(const std::string&, const std::string& text) override {
        printError(withLineFeeds(text));
    }
    void setClipboardText(const std::string& text) override {
        std::cout << text;
        if (!text.empty() && text.back() != '\n') {
            std::cout << '\n';
        }
        std::cout.flush();
        outputFailed = outputFailed || !std::cout;
    }
    bool openDocument(const std::string&) override { return true; }

    bool outputFailed = false;
};

// Closes the data sets opened by the command, whatever happens.
struct OpenedSets {
    ~OpenedSets() { DataSetRegistry::closeAllDataSets(); }
};

std::string folderOf(const std::string& path) {
    std::string folder, name;
    Paths::splitFolderAndName(path, folder, name);
    return folder.empty() ? std::string(".") : folder;
}

int runExport(const ExportOptions& o) {
    const std::map<std::string, int> clipTypes = {{"clip-x", DataExport::CopyTimes},
                                                  {"clip-y", DataExport::CopyValues},
                                                  {"clip-xy", DataExport::CopyPairs}};
    const bool toClipboard = clipTypes.count(o.format) > 0;

    // Everything that can be judged from the command line alone, before the data set is touched.
    if (o.graph < 1) {
        throw CommandError{ExitCode::BadUsage, "--graph must be 1 or more"};
    }
    if (toClipboard && !o.output.empty()) {
        throw CommandError{ExitCode::BadUsage, "--output applies to the text and xlsx formats"};
    }
    const bool rangeGiven = o.rangeGiven;
    double from = 0, to = 0;
    if (rangeGiven) {
        if (!ExportRequest::parseTime(o.from, from)) {
            throw CommandError{ExitCode::BadUsage,
                               "--from is not a finite number: \"" + o.from + "\""};
        }
        if (!ExportRequest::parseTime(o.to, to)) {
            throw CommandError{ExitCode::BadUsage, "--to is not a finite number: \"" + o.to + "\""};
        }
        // Either order, as the windows and the other commands take two times.
        if (from > to) {
            std::swap(from, to);
        }
        const std::string order = ExportRequest::timeOrderProblem(from, to);
        if (!order.empty()) {
            throw CommandError{ExitCode::BadUsage, order};
        }
    }
    if (const std::string problem = Paths::notRegularProblem(o.setFile); !problem.empty()) {
        throw CommandError{ExitCode::Failed, problem};
    }
    if (!Paths::fileExists(o.setFile)) {
        throw CommandError{ExitCode::Failed, "no set file " + o.setFile};
    }
    if (!o.output.empty()) {
        std::error_code ec;
        if (std::filesystem::is_directory(o.output, ec)) {
            throw CommandError{ExitCode::Failed, o.output + " is a folder"};
        }
        if (!DataExport::folderWritable(folderOf(o.output))) {
            throw CommandError{ExitCode::Failed,
                               "cannot write in the folder " + folderOf(o.output)};
        }
    }

    // A file-size limit then fails the write, reported like a full disk, instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    ExportInteraction ui;
    // Held until the data set has closed, after the last output.
    const std::unique_ptr<SetReading> reading = readSet(o.setFile);
    OpenedSets closer;
    // The export reads the samples: no graph needs its plot series.
    if (!DataSetRegistry::openDataSet(o.setFile, true, false)) {
        throw CommandError{ExitCode::Failed, "cannot open the data set " + o.setFile + ": " +
                                                 DataSetRegistry::lastOpeningFailure()};
    }
    DataSet* ds = DataSetRegistry::dataSet(1);
    warnIfNotFullyDownloaded(o.setFile);
    const std::string graphProblem = ExportRequest::graphProblem(*ds, o.graph);
    if (!graphProblem.empty()) {
        throw CommandError{ExitCode::Failed, graphProblem};
    }
    if (rangeGiven) {
        const std::string outside = ExportRequest::rangeProblem(*ds, from, to);
        if (!outside.empty()) {
            throw CommandError{ExitCode::Failed, outside};
        }
    } else {
        ExportRequest::graphRange(*ds, o.graph, from, to);
    }

    DataExport::Outcome outcome;
    if (toClipboard) {
        outcome =
            DataExport::copyDataToClipboardOnly(*ds, o.graph, clipTypes.at(o.format), from, to);
    } else if (o.format == "text") {
        double t1 = 0, t2 = 0;
        if (DataExport::folderSettingsRange(*ds, t1, t2)) {
            printError("dir-settings.txt sets the range: Time1 " + std::to_string(t1) + ", Time2 " +
                       std::to_string(t2));
        }
        // The file's full name reaches standard output as the clipboard text.
        outcome = DataExport::copyGraphNrDataToFile(*ds, o.graph, from, to, o.output);
    } else {
        Graph& g = *ds->graph(o.graph);
        outcome = DataExport::copyDataToExcel(*ds, o.graph, g.quantityUnitText(), from, to,
                                              g.currentFileInfo(), o.output);
        if (outcome.done) {
            ui.setClipboardText(outcome.fileName);
        }
    }
    if (!outcome.done) {
        throw CommandError{ExitCode::Failed,
                           outcome.failure.empty() ? "nothing exported" : outcome.failure};
    }
    if (ui.outputFailed) {
        throw CommandError{ExitCode::Failed, "cannot write to standard output"};
    }
    return ExitCode::Ok;
}

} // namespace

void addExportCommands(CLI::App& app, int& rc) {
    auto o = std::make_shared<ExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export", "Write a graph's data: the one-graph text file (its name on standard output), "
                  "an xlsx workbook, or the clipboard texts on standard output");
    cmd->add_option("set", o->setFile, "Set file (.qn2) of the data set")->required();
    cmd->add_option("--graph", o->graph, "Graph number: 1 the channel graph, sub-graphs after it")
        ->capture_default_str();
    CLI::Option* from =
        cmd->add_option("--from", o->from, "Start time, in the data set's time unit");
    CLI::Option* to = cmd->add_option("--to", o->to, "End time, in the data set's time unit");
    from->needs(to);
    to->needs(from);
    cmd->add_option("--output", o->output,
                    "File to write (text, xlsx); default: beside the set file, named after it");
    cmd->add_option("--format", o->format,
                    "text: time,value lines; xlsx: workbook; clip-x, clip-y, clip-xy: times, "
                    "values or pairs on standard output")
        ->check(CLI::IsMember({"text", "xlsx", "clip-x", "clip-y", "clip-xy"}))
        ->capture_default_str();
    cmd->callback([o, from, &rc] {
        o->rangeGiven = from->count() > 0;
        rc = runCommand([&o] { return runExport(*o); });
    });
}
