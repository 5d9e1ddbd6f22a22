// qn2 retrieve, qn2 program and qn2 simulator: the recorder without the windows.
#include "core/commandline/CommandSupport.h"

#include "core/recorder/UsbControlLogic.h"
#include "core/recorder/UsbControlView.h"
#include "core/recordersim/RecorderSimulator.h"
#include "core/retrieval/RetrieveRules.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"
#include "core/testdata/Qn2TestData.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, long> kSpeeds = {
    {"100k", 100000}, {"250k", 250000}, {"500k", 500000}, {"1M", 1000000}};

// The label comes from looking up the value. For example, 250000 finds "250k", the trailing "k" is
// dropped and " kHz" appended, giving "250 kHz". 1000000 gives "1 MHz". Any value not in the
// table, 0 included, gives "none selected".
std::string speedName(long hz) {
    for (const auto& [name, value] : kSpeeds) {
        if (value == hz) {
            return name == "1M" ? "1 MHz" : name.substr(0, name.size() - 1) + " kHz";
        }
    }
    return "none selected";
}

// download progress on a terminal; nothing when standard error is not one.
class TerminalProgress final : public UsbControlView {
public:
    // Whether standard error is a terminal is fixed once, at construction. When it is piped or
    // redirected, no progress is ever written.
    TerminalProgress() : tty_(::isatty(STDERR_FILENO) != 0) {}
    // The newline is written only if a caption was shown, so later output starts on a line of its
    // own.
    ~TerminalProgress() override {
        if (shown_) {
            std::cerr << '\n';
        }
    }
    void showProgress(long /*value*/, const std::string& caption) override {
        if (tty_ && !caption.empty()) {
            // The carriage return goes back to the start of the line, so each caption overwrites
            // the one before it on the same terminal line.
            std::cerr << "\rDownloading " << caption << std::flush;
            shown_ = true;
        }
    }

private:
    bool tty_;
    bool shown_ = false;
};

// The retrieval window's unit-resistance check; empty when acceptable, else the messages.
std::vector<std::string> unitResistanceProblems(const std::string& text) {
    // An empty box yields both messages; every other failure yields exactly one.
    if (text.empty()) {
        return {"Please enter Unit Resistance", "Please re-enter Unit Resistance"};
    }
    // Only what the window's box accepts: digits and either decimal separator.
    for (char c : text) {
        // Signs, exponents and spaces are refused here, before any parsing. For example, "-1" and
        // "1e3" both fail.
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != ',') {
            return {"Please re-enter Unit Resistance"};
        }
    }
    double value = 0;
    bool found = false;
    SettingsValues::parseDoubleCheckFound(text, value, found);
    if (!found) {
        return {"Please re-enter Unit Resistance"};
    }
    // Both bounds are inclusive: 0.8 and 1800 pass, while 0.79 asks for a higher value and 1801
    // for a lower one.
    if (value < 0.8) {
        return {"Please re-enter a higher Unit Resistance"};
    }
    if (value > 1800) {
        return {"Please re-enter a lower Unit Resistance"};
    }
    return {};
}

// An empty name passes this check, which is why retrieve tests for emptiness first.
bool nameCharactersOk(const std::string& name) {
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// The retrieval window's search for folder/name??.???: each "?" matches one character or none
// at the end of the name part or of the extension; letter case does not count.
bool nameInUse(const std::string& folder, const std::string& name) {
    // Both the wanted name and each directory entry are lower-cased, so the comparison ignores
    // letter case.
    const auto lower = [](std::string s) {
        for (auto& c : s) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return s;
    };
    const std::string want = lower(name);
    std::error_code ec;
    // Passing the error code means an unreadable folder yields no entries, and the name then
    // counts as free.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = lower(entry.path().filename().string());
        // The last dot splits the name, so "a.b.qn2" has the stem "a.b" and the extension "qn2".
        const auto dot = file.rfind('.');
        const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
        const std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
        // The stem must begin with the name and be at most two characters longer, and the
        // extension may have at most three characters. For the name "Test1": "test1.qn2",
        // "test12.raw" and a dotless entry "test1ab" all match. "test1abc.qn2" does not, being
        // three characters longer, and neither does "test1.json", whose extension has four. Any
        // kind of directory entry counts.
        if (stem.size() >= want.size() && stem.size() <= want.size() + 2 &&
            stem.compare(0, want.size(), want) == 0 && ext.size() <= 3) {
            return true;
        }
    }
    return false;
}

struct RetrieveOptions {
    std::string folder, name, unitRes, comment;
    bool feet = false;
};

int retrieve(const RetrieveOptions& o) {
    // Every problem found is printed before the BadUsage return.
    if (const auto problems = unitResistanceProblems(o.unitRes); !problems.empty()) {
        for (const auto& p : problems) {
            printError(p);
        }
        return ExitCode::BadUsage;
    }
    if (o.name.empty()) {
        printError("File name must have more than one character.");
        return ExitCode::BadUsage;
    }
    if (!nameCharactersOk(o.name)) {
        printError("A file name holds only the letters A-Z and a-z, digits and \"_\".");
        return ExitCode::BadUsage;
    }
    std::error_code ec;
    if (!fs::is_directory(o.folder, ec)) {
        printError("Folder not found: " + o.folder);
        return ExitCode::BadUsage;
    }
    // For example, "data/./x/" normalises to "data/x/". The trailing slash is then dropped, unless
    // the folder is just "/", so that the root has a single separator before the name.
    const std::string folder = fs::path(o.folder).lexically_normal().string();
    const std::string folderNoSlash =
        folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    if (nameInUse(folderNoSlash, o.name)) {
        printError("Please choose another file name");
        return ExitCode::BadUsage;
    }

    // One timestamp serves both the default comment and the download date handed to the control,
    // so the two always agree.
    const std::string timeDate = Qn2TestData::dateDownloadedText(services().now());
    const std::string comment =
        o.comment.empty() ? "Data retrieved from QuenloII at " + timeDate : o.comment;
    const std::string root = folderNoSlash + "/" + o.name;
    // The window asks before it stores such a comment; here nobody can be asked.
    if (const auto lost = RetrieveRules::unholdableCharacters(comment); !lost.empty()) {
        std::string list;
        for (const std::string& c : lost) {
            list += (list.empty() ? "" : ", ") + c;
        }
        printError("warning: the comment holds characters that a data set cannot keep: " + list +
                   "; each is stored as \"?\"");
    }

    // The progress view is declared after the control, so it is destroyed first. setView(nullptr)
    // before the return keeps the control from holding a pointer to a destroyed view, and the
    // view's destructor then ends the progress line.
    UsbControlLogic control;
    TerminalProgress progress;
    control.setView(&progress);
    control.setFileNameRoot(root);
    // The first argument is true for metres, the default, and false when --feet is given.
    control.setUserValues(!o.feet, comment, o.unitRes, timeDate);
    long code = 0;
    // The result comes back through code, where any nonzero value means the data was not stored.
    control.storeTestToFile(code);
    control.setView(nullptr);
    control.closeCable();
    if (code != 0) {
        const std::string cause = control.storeFailureCause();
        // The control's own cause is shown when it has one; otherwise the message falls back to
        // the bare code, for example "Error code 5.".
        printError("Error - data not stored\n" +
                   (cause.empty() ? "Error code " + std::to_string(code) + "." : cause));
        return ExitCode::Failed;
    }
    // The set file's name goes to standard output, on its own last line, for scripts to pick up.
    std::cout << "Test fully downloaded\n" << control.setFileName() << '\n';
    return ExitCode::Ok;
}

struct ProgramOptions {
    long preTrigger = 0;
    std::string speed, edge;
};

void printSetup(const UsbControlLogic& control) {
    const RecorderSetup& s = control.setup();
    std::cout << "Pre-trigger: " << s.preTriggerPercent << " %\n"
              << "Sample speed: " << speedName(s.sampleSpeedHz) << '\n'
              << "External trigger: "
              << (s.edge == RecorderSetup::Edge::Break ? "Break" : "Make") << '\n'
              << "Total recording time: " << control.totalTimeText() << '\n'
              << "Pre-trigger time: " << control.preTrigTimeText() << '\n';
}

int program(const ProgramOptions& o) {
    UsbControlLogic control;
    control.setForProgram();
    // A zero pre-trigger can only mean the option was absent, since the check admits only 25, 50,
    // 75 and 100. With no option given at all, the command only shows the setup, serial number and
    // listing, and stores nothing.
    if (o.preTrigger == 0 && o.speed.empty() && o.edge.empty()) {
        control.checkForSettings();
        printSetup(control);
        std::cout << "Serial number: " << control.serialNrText() << '\n'
                  << withLineFeeds(control.listing()) << '\n';
        control.closeCable();
        return ExitCode::Ok;
    }
    // Only the options given are selected, and storeSettings then writes the result. The setup is
    // printed only after a successful store, so the output shows what was stored.
    if (o.preTrigger != 0) {
        control.selectPreTrigger(o.preTrigger);
    }
    if (!o.speed.empty()) {
        control.selectSpeed(kSpeeds.at(o.speed));
    }
    if (!o.edge.empty()) {
        control.selectEdge(o.edge == "break" ? RecorderSetup::Edge::Break
                                             : RecorderSetup::Edge::Make);
    }
    if (!control.storeSettings()) {
        return ExitCode::Failed;
    }
    printSetup(control);
    return ExitCode::Ok;
}

struct SimulatorOptions {
    std::string folder;
    RecorderSimulator::Setup setup;
    std::string speed = "1M";
    std::string edge = "break";
    // NaN marks --arrival-ms as absent. The option's help text describes the default as suited to
    // the pre-trigger share.
    double arrivalMs = std::nan("");
    // -1 marks --at as absent, since its check admits only 0 to 100. simulatorFail relies on this
    // to tell whether it was given.
    int failAt = -1;
    bool never = false;
};

std::string simulatorFolder(const std::string& given) {
    const std::string folder = given.empty() ? RecorderSimulator::folder() : given;
    // The NoRecorder value from the default lookup is refused with a CLI::ValidationError naming
    // --folder, so an explicit folder is needed then.
    if (folder == RecorderSimulator::NoRecorder) {
        throw CLI::ValidationError("--folder", "QUENLO2_SIMULATOR is \"none\": name a folder");
    }
    return folder;
}

// The options are taken by value, so filling in the setup here leaves the shared options
// untouched.
int simulatorMake(SimulatorOptions o) {
    const std::string folder = simulatorFolder(o.folder);
    o.setup.sampleSpeedHz = kSpeeds.at(o.speed);
    // The break edge is chosen only for "break"; the edge check admits only "make" otherwise.
    o.setup.breakEdge = o.edge == "break";
    o.setup.shot.arrivalMs = o.arrivalMs;
    RecorderSimulator::makeFolder(folder, o.setup);
    const auto& s = o.setup;
    std::cout << "Simulated recorder in " << folder << ": test " << s.measurement << ", VOD "
              << s.shot.vodMetresPerSecond << " m/s over " << s.shot.probeLengthMetres
              << " m of probe at " << s.shot.unitResistanceOhmsPerMetre << " ohms/m, "
              << speedName(s.sampleSpeedHz) << ", " << s.preTriggerPercent << " % pre-trigger\n";
    return ExitCode::Ok;
}

int simulatorFail(const SimulatorOptions& o) {
    const std::string folder = simulatorFolder(o.folder);
    // Exactly one of --at and --never must be given. For example, "--at 40" alone gives false
    // against true and passes, while both together, or neither, gives BadUsage.
    if (o.never == (o.failAt >= 0)) {
        printError("Give either --at PERCENT or --never");
        return ExitCode::BadUsage;
    }
    // -1 turns the break-off off, so downloads complete again.
    RecorderSimulator::setFailDownloadAtPercent(folder, o.never ? -1 : o.failAt);
    std::cout << (o.never ? std::string("Downloads complete")
                          : "Downloads break off at " + std::to_string(o.failAt) + " %")
              << " (" << folder << ")\n";
    return ExitCode::Ok;
}

} // namespace

void addRecorderCommands(CLI::App& app, int& rc) {
    auto speeds = CLI::IsMember({"100k", "250k", "500k", "1M"});
    auto edges = CLI::IsMember({"break", "make"});
    auto shares = CLI::IsMember({25, 50, 75, 100});

    auto r = std::make_shared<RetrieveOptions>();
    auto* retrieveCmd = app.add_subcommand(
        "retrieve", "Store the recorder's test as a data set (NAME.qn2 and NAME.raw in DIR)");
    retrieveCmd->add_option("--folder", r->folder, "folder of the new data set")->required();
    retrieveCmd->add_option("--name", r->name, "letters, digits and _")->required();
    retrieveCmd->add_option("--unit-res", r->unitRes, "probe resistance per length, 0.8 to 1800")
        ->required();
    retrieveCmd->add_flag("--feet", r->feet, "unit resistance per foot (default: per metre)");
    retrieveCmd->add_option("--comment", r->comment, "test comment (line breaks kept)");
    retrieveCmd->callback([r, &rc] { rc = runCommand([r] { return retrieve(*r); }); });

    auto p = std::make_shared<ProgramOptions>();
    auto* programCmd = app.add_subcommand(
        "program", "Show the recorder's setup and calibration, or store a new setup");
    programCmd
        ->add_option("--pretrigger", p->preTrigger, "percent of the record before the trigger")
        ->check(shares);
    programCmd->add_option("--speed", p->speed, "sample speed")->check(speeds);
    programCmd->add_option("--edge", p->edge, "external trigger edge")->check(edges);
    programCmd->callback([p, &rc] { rc = runCommand([p] { return program(*p); }); });

    // make and fail share one options object, but only --folder is read by both.
    // require_subcommand(1) lets exactly one of them run per call.
    auto s = std::make_shared<SimulatorOptions>();
    auto* sim = app.add_subcommand("simulator", "The simulated recorder behind libquenlo2.so");
    sim->require_subcommand(1);
    auto* make = sim->add_subcommand(
        "make", "Write a simulator folder holding one test made by the physical model");
    make->add_option("--folder", s->folder, "default: $QUENLO2_SIMULATOR or the user's folder");
    make->add_option("--vod", s->setup.shot.vodMetresPerSecond, "detonation velocity, m/s")
        ->capture_default_str();
    make->add_option("--probe-length", s->setup.shot.probeLengthMetres, "metres")
        ->capture_default_str();
    make->add_option("--unit-res", s->setup.shot.unitResistanceOhmsPerMetre, "ohms per metre")
        ->capture_default_str();
    make->add_option("--booster-length", s->setup.shot.boosterLengthMetres,
                     "booster at the probe's start, metres (0: none)")
        ->capture_default_str();
    make->add_option("--booster-vod", s->setup.shot.boosterVodMetresPerSecond, "m/s")
        ->capture_default_str();
    make->add_option("--arrival-ms", s->arrivalMs,
                     "front at the probe's start, ms after the trigger (default: to suit the "
                     "pre-trigger share)");
    make->add_option("--noise", s->setup.shot.noiseLsb, "converter noise, 12-bit steps")
        ->capture_default_str();
    make->add_option("--seed", s->setup.shot.seed)->capture_default_str();
    make->add_option("--speed", s->speed, "sample speed")->check(speeds)->capture_default_str();
    make->add_option("--pretrigger", s->setup.preTriggerPercent, "percent")
        ->check(shares)
        ->capture_default_str();
    make->add_option("--edge", s->edge)->check(edges)->capture_default_str();
    // -1 is the only value below the ring positions, and the help text gives it the meaning "take
    // the position from the seed".
    make->add_option("--atrig", s->setup.atrig, "ring position of the trigger (-1: from the seed)")
        ->check(CLI::Range(-1L, 1048575L))
        ->capture_default_str();
    make->add_option("--serial", s->setup.serialNumber)
        ->check(CLI::Range(0L, 999999L))
        ->capture_default_str();
    make->add_option("--measurement", s->setup.measurement)->capture_default_str();
    make->add_option("--fail-at", s->setup.failDownloadAtPercent,
                     "downloads break off at this percentage (-1: never)")
        ->check(CLI::Range(-1, 100))
        ->capture_default_str();
    make->add_option("--transfer-ms", s->setup.transferMilliseconds,
                     "deliberate duration of a download")
        ->check(CLI::Range(0, 600000))
        ->capture_default_str();
    make->callback([s, &rc] { rc = runCommand([s] { return simulatorMake(*s); }); });

    auto* fail = sim->add_subcommand("fail", "Make downloads break off at a percentage");
    fail->add_option("--folder", s->folder, "default: $QUENLO2_SIMULATOR or the user's folder");
    fail->add_option("--at", s->failAt, "percentage")->check(CLI::Range(0, 100));
    fail->add_flag("--never", s->never, "downloads complete again");
    fail->callback([s, &rc] { rc = runCommand([s] { return simulatorFail(*s); }); });
}
