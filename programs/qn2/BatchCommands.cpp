// qn2 batch: every data set of a folder analysed unattended, one table row per set, a summary of
// the shots' steady VODs, and optionally a test report per set.
#include "core/commandline/CommandSupport.h"

#include "core/base/AtomicFile.h"
#include "core/base/Posix.h"
#include "core/base/SetFile.h"
#include "core/report/BatchCsv.h"
#include "core/report/BatchRun.h"
#include "core/report/BatchWorkers.h"
#include "core/report/RegionFindings.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct BatchOptions {
    std::string folder;
    std::string output;
    std::string reports;
    unsigned jobs = BatchWorkers::processorCount();
    double timeLimit = 120; // seconds per set
};

// The program that draws (qn2's drawing commands), beside this one: qn2 itself links no Qt.
std::string drawingProgram() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("qn2-draw") : (self.parent_path() / "qn2-draw").string();
}

// Runs the drawing program's report command for one set, with an argument list (no shell).
// Answers an empty text when the report was written, else the reason.
std::string writeReport(const std::string& set, const std::string& pdf) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::string("cannot start the report: ") + std::strerror(errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = drawingProgram();
    std::vector<std::string> args = {program, "report", set, "--output", pdf};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string errors;
    char buf[512];
    while (spawned == 0) {
        const ssize_t got =
            Posix::retryOnInterrupt([&] { return read(pipeFds[0], buf, sizeof buf); });
        if (got <= 0) {
            break;
        }
        errors.append(buf, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    if (spawned != 0) {
        return "cannot start " + program + ": " + std::strerror(spawned);
    }
    int status = 0;
    Posix::retryOnInterrupt([&] { return waitpid(pid, &status, 0); });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {};
    }
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) {
        errors.pop_back();
    }
    for (char& c : errors) {
        if (c == '\n') {
            c = ' ';
        }
    }
    if (errors.rfind("qn2: ", 0) == 0) {
        errors.erase(0, 5);
    }
    return "report not written" + (errors.empty() ? std::string() : ": " + errors);
}

// The table file, written under a temporary name in its folder and renamed when complete, so
// that a stopped run leaves no half table under the name asked for.
class TableFile {
public:
    explicit TableFile(const std::string& path) : file_(path) {
        if (const int err = file_.open(); err != 0) {
            error_ = std::strerror(err);
        }
    }

    bool ok() const { return file_.isOpen(); }
    const std::string& tempPath() const { return file_.temporaryPath(); }
    const std::string& error() const { return error_; }

    // Writes the whole text and names the file; false with the reason in error().
    bool commit(const std::string& text) {
        int err = file_.write(text);
        if (err == 0) {
            err = file_.commit();
        }
        if (err != 0) {
            error_ = std::strerror(err);
            return false;
        }
        return true;
    }

private:
    AtomicFile file_;
    std::string error_;
};

std::string baseBeforeFirstDot(const std::string& name) {
    return name.substr(0, name.find('.'));
}

// The set among sets (file names in folder) whose own file path is, or links to, as qn2 export
// checks it; empty when none. With namesToo, a name in the folder that a set's files take (its
// base before the first dot) counts too, whether or not it exists yet.
std::string setOwning(const std::string& path, const std::string& folder,
                      const std::vector<std::string>& sets, bool namesToo) {
    std::error_code ec;
    const fs::path target(path);
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const bool inFolder = namesToo && fs::equivalent(parent, folder, ec);
    for (const std::string& s : sets) {
        if (inFolder && baseBeforeFirstDot(target.filename().string()) == baseBeforeFirstDot(s)) {
            return s;
        }
        SetFile set;
        set.setUp((fs::path(folder) / s).string());
        if (set.isOwnFile(path)) {
            return s;
        }
    }
    return {};
}

int batch(const BatchOptions& o) {
    const bool progress = isatty(STDERR_FILENO) != 0;
    bool allDone = true;

    std::vector<std::string> skipped;
    std::vector<std::string> sets;
    try {
        sets = BatchRun::listSets(o.folder, skipped);
    } catch (const std::runtime_error& e) {
        printError(e.what());
        allDone = false;
    }

    // The table never replaces a file of a set it reads (nor one that a link leads to).
    std::unique_ptr<TableFile> table;
    bool tableRefused = false;
    if (!o.output.empty()) {
        const std::string owner = setOwning(o.output, o.folder, sets, true);
        if (!owner.empty()) {
            printError("cannot write the table " + o.output +
                       ": it is one of the files of the "
                       "data set " +
                       (fs::path(o.folder) / owner).string() +
                       "; choose another file; the analysis goes on");
            tableRefused = true;
            allDone = false;
        } else {
            table = std::make_unique<TableFile>(o.output);
            if (!table->ok()) {
                printError("cannot write the table " + o.output + ": " + table->error() +
                           "; the analysis goes on");
                allDone = false;
            }
        }
    }
    bool reportsWritable = !o.reports.empty();
    if (reportsWritable) {
        std::error_code ec;
        fs::create_directories(o.reports, ec);
        if (ec || access(o.reports.c_str(), W_OK | X_OK) != 0) {
            printError("cannot write reports to " + o.reports + ": " +
                       (ec ? ec.message() : std::string(std::strerror(errno))) +
                       "; the analysis goes on without them");
            reportsWritable = false;
            allDone = false;
        }
    }

    // Files of a set (raw data, plot and point files) are its own; anything else is named.
    std::set<std::string> bases;
    for (const std::string& s : sets) {
        bases.insert(baseBeforeFirstDot(s));
    }
    // The run's own table (and its temporary file) may lie in the folder too.
    auto ownFile = [&](const fs::path& path) {
        std::error_code ec;
        return (!o.output.empty() && fs::equivalent(path, o.output, ec)) ||
               (table && table->ok() && fs::equivalent(path, table->tempPath(), ec));
    };
    for (const std::string& name : skipped) {
        std::error_code ec;
        const fs::path path = fs::path(o.folder) / name;
        if (fs::is_directory(path, ec) || ownFile(path)) {
            continue;
        }
        if (bases.count(baseBeforeFirstDot(name)) == 0) {
            printError(path.string() + ": not a data set, skipped");
        }
    }
    if (sets.empty() && allDone) {
        printError("no data sets in " + o.folder);
    }

    // A report is never written onto a file of a set the run reads, through a link or not.
    // Every such file lies in the folder: only a report that is one of its files is looked at
    // closely.
    std::vector<std::string> reportRefused(sets.size());
    if (reportsWritable) {
        std::set<std::pair<dev_t, ino_t>> inFolder;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(o.folder, ec)) {
            struct stat st {};
            if (::stat(e.path().c_str(), &st) == 0) {
                inFolder.insert({st.st_dev, st.st_ino});
            }
        }
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const std::string pdf =
                (fs::path(o.reports) / (baseBeforeFirstDot(sets[i]) + ".pdf")).string();
            struct stat st {};
            if (::stat(pdf.c_str(), &st) != 0 || inFolder.count({st.st_dev, st.st_ino}) == 0) {
                continue;
            }
            const std::string owner = setOwning(pdf, o.folder, sets, false);
            if (!owner.empty()) {
                reportRefused[i] =
                    "report not written: " + pdf + " is one of the files of the data set " +
                    (fs::path(o.folder) / owner).string() + "; choose another folder";
            }
        }
    }

    // Each set in a worker process, a few at once; rows and messages keep the folder's order.
    auto analyseOne = [&](std::size_t i) {
        const std::string path = (fs::path(o.folder) / sets[i]).string();
        BatchRun::Row row = BatchRun::analyse(path, &RegionFindingsSource::find);
        if (row.analysed && reportsWritable && !reportRefused[i].empty()) {
            row.problems.push_back(reportRefused[i]);
        } else if (row.analysed && reportsWritable) {
            const std::string pdf =
                (fs::path(o.reports) / (baseBeforeFirstDot(sets[i]) + ".pdf")).string();
            const std::string why = writeReport(path, pdf);
            if (why.empty()) {
                row.report = pdf;
            } else {
                row.problems.push_back(why);
            }
        } else if (row.analysed && !o.reports.empty()) {
            row.problems.push_back("report not written: cannot write to " + o.reports);
        }
        return BatchRun::encode(row);
    };
    std::vector<BatchRun::Row> rows(sets.size());
    std::vector<bool> arrived(sets.size(), false);
    std::size_t shown = 0, finished = 0, maxRegions = 0;
    auto collect = [&](std::size_t i, bool ok, const std::string& data) {
        BatchRun::Row& row = rows[i];
        if (!ok || !BatchRun::decode(data, row)) {
            row = BatchRun::Row();
            row.problems.push_back(ok ? "the analysis gave no result" : data);
        }
        row.set = sets[i];
        arrived[i] = true;
        ++finished;
        if (progress) {
            std::cerr << "\rqn2 batch: " << finished << " of " << sets.size() << ": " << sets[i]
                      << "\x1b[K" << std::flush;
        }
        for (; shown < rows.size() && arrived[shown]; ++shown) {
            const BatchRun::Row& r = rows[shown];
            const std::string path = (fs::path(o.folder) / r.set).string();
            if (!r.analysed) {
                allDone = false;
            }
            if (r.analysed && !o.reports.empty() && r.report.empty()) {
                allDone = false;
            }
            std::string text;
            for (const std::string& p : r.problems) {
                text += (text.empty() ? "" : "; ") + p;
            }
            if (!r.analysed || !text.empty()) {
                if (progress) {
                    std::cerr << "\r\x1b[K" << std::flush;
                }
                printError(path + ": " + (r.analysed ? "" : "not analysed: ") + text);
            }
            maxRegions = std::max(maxRegions, r.findings.regions.size());
        }
    };
    BatchWorkers::run(sets.size(), o.jobs, analyseOne, collect,
                      std::chrono::milliseconds(std::llround(o.timeLimit * 1000)));
    if (progress) {
        std::cerr << "\r\x1b[K" << std::flush;
    }

    std::string csv = BatchCsv::line(BatchRun::header(maxRegions));
    for (const BatchRun::Row& row : rows) {
        csv += BatchCsv::line(BatchRun::fields(row, maxRegions));
    }
    std::ostream& summaryStream = table || tableRefused ? std::cout : std::cerr;
    if (tableRefused) {
        // Named above; the rows are not written anywhere else.
    } else if (!table) {
        std::cout << csv << std::flush;
    } else if (table->ok() && !table->commit(csv)) {
        printError("cannot write the table " + o.output + ": " + table->error());
        allDone = false;
    }
    for (const std::string& line : BatchRun::summaryLines(rows)) {
        summaryStream << line << '\n';
    }
    return allDone ? ExitCode::Ok : ExitCode::Failed;
}

} // namespace

void addBatchCommands(CLI::App& app, int& rc) {
    auto o = std::make_shared<BatchOptions>();
    CLI::App* sub = app.add_subcommand(
        "batch", "Analyse every data set of a folder: a CSV row per set (regions, VOD and 95 % "
                 "interval, verdict, problems) and a summary of the steady VODs");
    sub->add_option("FOLDER", o->folder, "the folder of data sets (not its sub-folders)")
        ->required();
    sub->add_option("--output", o->output,
                    "the table file (CSV); without it the table goes to standard output and the "
                    "summary to standard error");
    sub->add_option("--reports", o->reports, "write each analysed set's test report (PDF) here");
    sub->add_option("--jobs", o->jobs,
                    "how many data sets are analysed at once (default and most: the number of "
                    "processors)")
        ->check(CLI::Range(1u, 1024u));
    sub->add_option("--time-limit", o->timeLimit,
                    "seconds a data set may take (with its report); a set still running then "
                    "fails with that reason and the run goes on")
        ->check(CLI::Range(0.1, 86400.0))
        ->capture_default_str();
    sub->callback([o, &rc] { rc = runCommand([o] { return batch(*o); }); });
}
