// qn2 info, vod, average, integral and despike: the calculations of the graph window on the
// command line.
#include "core/commandline/CommandSupport.h"

#include "core/analysis/GraphVodAnalysis.h"
#include "core/analysis/TwoPointCalc.h"
#include "core/base/NumberedError.h"
#include "core/base/SettingsValues.h"
#include "core/base/UnattendedInteraction.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphCodes.h"
#include "core/graph/TwoPointTexts.h"
#include "core/registry/DataSetRegistry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The person at the terminal: messages are collected and printed on standard error, questions
// take the answer the command line already gave.
class CliInteraction final : public UnattendedInteraction {
public:
    // Every question is answered with the given value, chosen per command: despike answers yes,
    // the others no.
    explicit CliInteraction(bool answer) : UnattendedInteraction(answer) {}

    // Messages are collected instead of printed, so a command can print them later or use the last
    // one as its error text.
    void showMessage(const std::string&, const std::string& text) override {
        messages.push_back(text);
    }
    // Text meant for the clipboard goes to standard output without a line break.
    void setClipboardText(const std::string& text) override { std::cout << text; }

    // Prints the messages collected so far, but for the opening's own success report.
    void flush() {
        for (const auto& m : messages) {
            // The opening's own success report is skipped; every other message prints on standard
            // error with its line feeds restored.
            if (m != "All graphs drawn.") {
                printError(withLineFeeds(m));
            }
        }
        // Cleared, so a later flush does not print the same messages again.
        messages.clear();
    }

    std::vector<std::string> messages;
};

// Closes the data sets opened by a command, whatever happens, and then lets go of the set.
struct OpenSet {
    DataSet* ds = nullptr;
    std::unique_ptr<SetReading> reading;
    // Closes every data set in the registry, not only this one; the body runs before the members
    // are destroyed, so reading is released only after the close.
    ~OpenSet() { DataSetRegistry::closeAllDataSets(); }
};

void open(OpenSet& set, const std::string& path, CliInteraction& ui,
          FileLock::Mode mode = FileLock::Mode::Shared) {
    // The set is read, taking a lock of the given mode, before the registry opens it, so the lock
    // is held for the whole command.
    set.reading = readSet(path, mode);
    // The commands calculate from the samples: no graph needs its plot series.
    if (!DataSetRegistry::openDataSet(path, false, false)) {
        // The opening's messages are printed before the error, so the reason for the failure
        // reaches the user first.
        ui.flush();
        throw CommandError{ExitCode::Failed, "cannot open the data set " + path};
    }
    // The data set just opened has the highest number, which equals the count.
    set.ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    ui.flush();
    warnIfNotFullyDownloaded(path);
    if (!set.ds->rawDataOpen()) {
        throw CommandError{ExitCode::Failed, "the raw data of " + path + " cannot be read"};
    }
}

// Turns a missing or deleted graph into a failure with exit code Failed.
Graph& liveGraph(DataSet& ds, long graphNr) {
    Graph* g = ds.graph(graphNr);
    if (!g) {
        throw CommandError{ExitCode::Failed,
                           "graph " + std::to_string(graphNr) + " does not exist or is deleted"};
    }
    return *g;
}

struct Range {
    double from = 0, to = 0;
};

// Spans the first to the last sample location of a channel.
Range recording(const DataSet& ds) {
    return {ds.timeOfLocation(1), ds.timeOfLocation(ds.pointsPerChannel())};
}

Range graphRange(DataSet& ds, Graph& g) {
    if (!g.isEventGraph()) {
        // A channel graph ends one location before the last sample, unlike recording, which runs
        // to the last.
        return {ds.timeOfLocation(1), ds.timeOfLocation(ds.pointsPerChannel() - 1)};
    }
    // An event graph's span is read from its StartTimeInMilliSec and EndTimeMilliSec values.
    return {ds.getGraphIniValue(g.graphNr(), "StartTimeInMilliSec"),
            ds.getGraphIniValue(g.graphNr(), "EndTimeMilliSec")};
}

std::string timeText(double t, const std::string& unit) {
    char buf[64];
    // Six significant digits: 0.0123456789 becomes "0.0123457", and 1234567 becomes "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%.6g", t);
    return std::string(buf) + " " + unit;
}

// The range asked for, checked against the recording; the graph's own range by default.
Range chosenRange(DataSet& ds, Graph& g, const std::optional<double>& from,
                  const std::optional<double>& to) {
    // Giving only one of the two times is a usage error, whatever the command.
    if (from.has_value() != to.has_value()) {
        throw CommandError{ExitCode::BadUsage, "--from and --to go together"};
    }
    if (!from) {
        return graphRange(ds, g);
    }
    const Range rec = recording(ds);
    const std::string unit = ds.timeUnits();
    // Each time is checked in turn; a non-finite time is a usage error, and a time outside the
    // recording is a failure that names both ends of the recording.
    for (const auto& [name, t] : {std::pair<const char*, double>{"--from", *from}, {"--to", *to}}) {
        if (!std::isfinite(t)) {
            throw CommandError{ExitCode::BadUsage, std::string(name) + " is not a finite time"};
        }
        if (t < rec.from || t > rec.to) {
            throw CommandError{ExitCode::Failed, std::string(name) + " " + timeText(t, unit) +
                                                     " lies outside the recording (" +
                                                     timeText(rec.from, unit) + " to " +
                                                     timeText(rec.to, unit) + ")"};
        }
    }
    // Two times closer than one sample interval map to the same location and leave nothing to
    // calculate over.
    if (ds.locationOfTime(*from) == ds.locationOfTime(*to)) {
        throw CommandError{ExitCode::Failed, "--from and --to fall on the same sample"};
    }
    // The times are returned as given, not moved onto sample times.
    return {*from, *to};
}

void print(const json& j) {
    // Indented by two spaces and ended with a line feed.
    std::cout << j.dump(2) << '\n';
}

std::string extension(const std::string& path) {
    // The last three characters, lowercased: "test.QN2" gives "qn2"; a path shorter than three
    // characters is returned whole.
    std::string e = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

json numberOrText(const std::string& text) {
    double v = 0;
    bool found = false;
    SettingsValues::parseDoubleCheckFound(text, v, found);
    // Only whole numbers below 9e15 in size become JSON integers, so "1234" prints as 1234 while
    // "12.5" or any text stays a string.
    if (found && v == std::floor(v) && std::fabs(v) < 9e15) {
        return static_cast<long long>(v);
    }
    return text;
}

int info(const std::string& path, bool asJson) {
    CliInteraction ui(false);
    OpenSet set;
    open(set, path, ui);
    DataSet& ds = *set.ds;
    const SetFile& sf = ds.setFile();
    std::string unit;
    bool unitFound = false;
    ds.distanceUnitVod(unit, unitFound);
    double unitRes = 0;
    bool metres = false, unitSet = false;
    // A unit resistance that cannot be read is reported as 0 instead of failing the command.
    try {
        ds.getUnitResValuePlm(1, unitRes, metres, unitSet);
    } catch (const NumberedError&) {
        unitRes = 0;
    }
    json j;
    j["kind"] = extension(path);
    // Serial number and measurement come straight from the set file's "settings" section, so a
    // text value survives as text.
    j["serial_number"] =
        numberOrText(SettingsValues::getIniStr(path, "settings", "Serial Number", ""));
    j["measurement"] = numberOrText(SettingsValues::getIniStr(path, "settings", "Measurement", ""));
    j["sample_speed_hz"] = sf.mainLongWithDefault("SampleSpeedInHz", 0);
    j["pre_trigger_pts"] = sf.mainLongWithDefault("PreTriggerPts", 0);
    j["points_per_channel"] = ds.pointsPerChannel();
    j["t0_ms"] = ds.timeOrigin();
    j["dt_ms"] = ds.pointInterval();
    j["time_unit"] = ds.timeUnits();
    j["distance_unit"] = unit;
    j["unit_resistance"] = unitRes;
    j["comment"] = sf.comment();
    json graphs = json::array();
    // Graphs are numbered from 1; deleted graphs give null and are left out, so the numbers listed
    // may have gaps.
    for (long n = 1; n <= ds.graphCount(); ++n) {
        Graph* g = ds.graph(n);
        if (!g) {
            continue;
        }
        const Range r = graphRange(ds, *g);
        graphs.push_back(
            {{"number", n},
             {"event", g->eventNr()},
             {"section", g->isEventGraph() ? SetFile::eventSection(static_cast<int>(g->eventNr()))
                                           : SetFile::channelSection(1)},
             {"title", g->isEventGraph() ? ds.getGraphIniStrDefault(n, "EventTitle", "")
                                         : g->getGraphString(GraphString::MainTitle)},
             {"start_ms", r.from},
             {"end_ms", r.to},
             // The point files' own counts: they are the truth where a counter lags.
             {"removed", ds.removedPtCount(n)},
             {"moved", ds.movedPtCount(n)}});
    }
    j["graphs"] = graphs;
    if (asJson) {
        print(j);
        return ExitCode::Ok;
    }
    // The text form prints the scalar fields in this fixed order, one key per line.
    for (const char* key : {"kind", "serial_number", "measurement", "sample_speed_hz",
                            "pre_trigger_pts", "points_per_channel", "t0_ms", "dt_ms", "time_unit",
                            "distance_unit", "unit_resistance"}) {
        const json& v = j[key];
        // Strings print without JSON quotes; numbers and other values print through dump.
        std::cout << key << ": " << (v.is_string() ? v.get<std::string>() : v.dump()) << '\n';
    }
    std::cout << "comment: " << withLineFeeds(j["comment"].get<std::string>()) << '\n';
    for (const auto& g : graphs) {
        std::cout << "graph " << g["number"].dump() << ": " << g["section"].get<std::string>()
                  << " \"" << g["title"].get<std::string>() << "\" "
                  << timeText(g["start_ms"].get<double>(), ds.timeUnits()) << " to "
                  << timeText(g["end_ms"].get<double>(), ds.timeUnits()) << ", removed "
                  << g["removed"].dump() << ", moved " << g["moved"].dump() << '\n';
    }
    return ExitCode::Ok;
}

// Options shared by the range commands; from and to stay empty unless given, and graph 1 is the
// channel graph.
struct RangeOptions {
    std::string set;
    long graph = 1;
    std::optional<double> from, to;
    bool json = false;
};

// What the analysis commands were given, one member set per command; the commands' callbacks
// keep it alive as long as the application that parses into it.
struct AnalysisOptions {
    // Each command has its own member, so two commands never share parsed values.
    std::string infoSet;
    bool infoJson = false;
    RangeOptions vod;
    std::string method = "regression";
    RangeOptions regions;
    RangeOptions average;
    RangeOptions integral;
    bool stopAtBaseline = false;
    RangeOptions despike;
    bool dryRun = false;
};

// With rangeRequired false, the command falls back to the graph's own range through chosenRange.
void addRangeOptions(CLI::App* sub, RangeOptions& o, bool rangeRequired) {
    sub->add_option("SET", o.set, "the data set's set file (.qn2)")->required();
    sub->add_option("--graph", o.graph, "graph number (1 is the channel graph)")
        ->capture_default_str();
    auto* from = sub->add_option("--from", o.from, "start time, in the data set's time unit");
    auto* to = sub->add_option("--to", o.to, "end time, in the data set's time unit");
    if (rangeRequired) {
        from->required();
        to->required();
    }
    sub->add_flag("--json", o.json, "print the result as JSON");
}

// Lets GraphCommand open the set inside its member initializer list and bind ds to the result.
DataSet& opened(OpenSet& set, const std::string& path, CliInteraction& ui, FileLock::Mode mode) {
    open(set, path, ui, mode);
    return *set.ds;
}

// A command on one live graph of a data set opened for it; the data set closes with it.
struct GraphCommand {
    // Members initialize in declaration order: ui and set are built before ds, which uses both,
    // and ds before g; reordering the fields would hand unconstructed objects to opened.
    GraphCommand(const RangeOptions& o, bool answer, FileLock::Mode mode = FileLock::Mode::Shared)
        : ui(answer), ds(opened(set, o.set, ui, mode)), g(liveGraph(ds, o.graph)) {}
    CliInteraction ui;
    OpenSet set;
    DataSet& ds;
    Graph& g;
};

// The result as JSON, or its text as the graph window shows it.
void report(bool asJson, const json& j, const std::string& text) {
    // JSON prints the whole object; otherwise only the text line is printed.
    if (asJson) {
        print(j);
    } else {
        std::cout << text << '\n';
    }
}

json steadinessJson(const VodStatistics::Steadiness& s) {
    // When the steadiness could not be worked out, the field is JSON null rather than left out.
    if (!s.ok) {
        return nullptr;
    }
    return {{"verdict", VodStatistics::trendText(s.trend)},
            {"vod_start", s.vodStart},
            {"vod_end", s.vodEnd},
            {"change_percent", s.changePercent},
            {"change_percent_low", s.changeLow},
            {"change_percent_high", s.changeHigh},
            {"z", s.z},
            {"text", VodStatistics::steadinessText(s)}};
}

// The statistics of a regression VOD, in distance units per second whatever the time unit.
void addStatistics(json& j, const VodStatistics::RegressionStats& s,
                   const VodStatistics::Steadiness& steady) {
    // Leaves j untouched when the regression statistics are not available.
    if (!s.ok) {
        return;
    }
    j["r_squared"] = s.rSquared;
    j["residual_rms"] = s.residualRms;
    // Scaled by 1000 like the slope when it becomes the VOD, so the error shares the VOD's unit.
    j["vod_std_error"] = s.slopeStdError * 1000;
    j["vod_ci_low"] = s.vodLow;
    j["vod_ci_high"] = s.vodHigh;
    j["ci_method"] = "Newey-West HAC (Bartlett, AR(1) prewhitened)";
    j["ci_bandwidth"] = s.bandwidth;
    j["ci_degrees_of_freedom"] = s.degreesOfFreedom;
    j["steadiness"] = steadinessJson(steady);
}

int vod(const RangeOptions& o, const std::string& method) {
    GraphCommand c(o, false);
    DataSet& ds = c.ds;
    Graph& g = c.g;
    const Range r = chosenRange(ds, g, o.from, o.to);
    const std::string units = g.vodUnits();
    // The JSON starts with the method, graph, times and unit; each method then adds its own
    // fields.
    json j{{"method", method}, {"graph", o.graph}, {"from", r.from}, {"to", r.to}, {"unit", units}};
    std::string label;
    if (method == "two-point") {
        double d1 = 0, d2 = 0;
        // The two times are rounded to sample locations, and the VOD uses those samples' times,
        // not the times that were typed.
        const long l1 = ds.locationOfTime(r.from), l2 = ds.locationOfTime(r.to);
        // Fails when either sample is a removed point of the graph.
        if (!ds.locationValue(o.graph, l1, d1) || !ds.locationValue(o.graph, l2, d2)) {
            throw CommandError{ExitCode::Failed, "a chosen point is a removed point"};
        }
        const double t1 = ds.timeOfLocation(l1), t2 = ds.timeOfLocation(l2);
        const double m = ds.timeMultiplier();
        label = TwoPointTexts::twoPointVodText(t1, d1, t2, d2, units, m);
        double v = 0;
        // The vod field is null when twoPointVod cannot produce a value, while the label text is
        // still shown.
        j["vod"] = TwoPointTexts::twoPointVod(t1, d1, t2, d2, v, m) ? json(v) : json(nullptr);
        const auto bound = GraphVodAnalysis::twoPointBound(ds, o.graph, r.from, r.to);
        // Quantisation fields appear only when the bound could be worked out; the warning text is
        // added only when the bound raises one.
        if (bound.ok) {
            j["quantisation_bound"] = bound.bound;
            j["quantisation_bound_percent"] = bound.relative * 100;
            j["quantisation_warning"] = bound.warning;
            if (bound.warning) {
                j["warning"] = VodStatistics::twoPointWarning(bound);
            }
        }
    } else {
        bool ok = false;
        double average = 0, slope = 0, intercept = 0;
        long samples = 0;
        // The regression uses every usable sample in the range, and samples receives how many
        // there were.
        TwoPointCalc::getSlopeInterceptAverage(ds, ok, r.from, r.to, o.graph, average, slope,
                                               intercept, &samples);
        if (!ok) {
            throw CommandError{ExitCode::Failed,
                               "the regression cannot be computed over this range (fewer than two "
                               "usable samples)"};
        }
        label = TwoPointTexts::regressionVodText(slope, units);
        // The VOD is the slope times 1000: a slope of 6.1 gives 6100.
        j["vod"] = slope * 1000;
        j["slope"] = slope;
        j["intercept"] = intercept;
        j["samples"] = samples;
        addStatistics(j, GraphVodAnalysis::regression(ds, o.graph, r.from, r.to),
                      GraphVodAnalysis::steadiness(ds, o.graph, r.from, r.to));
    }
    j["label"] = label;
    report(o.json, j, label);
    return ExitCode::Ok;
}

int average(const RangeOptions& o) {
    GraphCommand c(o, false);
    DataSet& ds = c.ds;
    Graph& g = c.g;
    const Range r = chosenRange(ds, g, o.from, o.to);
    bool ok = false;
    double avg = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // The last argument is false in this call; x1 to y2 receive the end points that averageText
    // names.
    TwoPointCalc::getAverage(ds, o.graph, r.from, r.to, avg, ok, x1, x2, y1, y2, false);
    if (!ok) {
        throw CommandError{ExitCode::Failed, TwoPointTexts::AverageFailed};
    }
    const std::string text = TwoPointTexts::averageText(x1, y1, x2, y2, avg);
    report(o.json, {{"value", avg}, {"text", text}}, text);
    return ExitCode::Ok;
}

int integral(const RangeOptions& o, bool stopAtBaseline) {
    GraphCommand c(o, false);
    DataSet& ds = c.ds;
    Graph& g = c.g;
    const Range r = chosenRange(ds, g, o.from, o.to);
    bool ok = false;
    double result = 0, end = 0;
    TwoPointCalc::calculateIntegral2pts(ds, o.graph, r.from, r.to, stopAtBaseline, result, ok, end);
    if (!ok) {
        // The reason is the last message the calculation showed, or a general text when it showed
        // none.
        const std::string why =
            c.ui.messages.empty() ? "Error - while calculating Integral" : c.ui.messages.back();
        // Cleared once it has become the error's own text.
        c.ui.messages.clear();
        throw CommandError{ExitCode::Failed, withLineFeeds(why)};
    }
    const std::string text =
        TwoPointTexts::integralText(result, g.yUnits() + " * ms", stopAtBaseline, end);
    report(o.json, {{"value", result}, {"text", text}, {"end_time", end}}, text);
    return ExitCode::Ok;
}

int despike(const RangeOptions& o, bool dryRun) {
    // The count it prints and the points it moves are of one state of the set.
    GraphCommand c(o, true, dryRun ? FileLock::Mode::Shared : FileLock::Mode::Exclusive);
    DataSet& ds = c.ds;
    Graph& g = c.g;
    // The channel graph is refused before the range is checked.
    if (!g.isEventGraph()) {
        throw CommandError{ExitCode::Failed, "This function can not be used with an Original "
                                             "graph. Save as a Sub-Graph and try again."};
    }
    const Range r = chosenRange(ds, g, o.from, o.to);
    // The pass with mode 1 only counts; the pass with mode 2 moves, given that count.
    const long n = TwoPointCalc::removeSpikes(ds, o.graph, r.from, r.to, 0, 1);
    // moved stays 0 unless the second pass runs.
    json j{{"graph", o.graph}, {"from", r.from}, {"to", r.to}, {"count", n}, {"moved", 0}};
    std::string text;
    if (n == 0) {
        text = "No negative distance changes found.";
    } else if (n > 65536) {
        throw CommandError{ExitCode::Failed, "Maximum number of moved points is 65536.  Please "
                                             "zoom in to a smaller graph area. "};
    } else if (dryRun) {
        text = std::to_string(n) + " negative distance changes found; nothing moved.";
    } else {
        const long moved = TwoPointCalc::removeSpikes(ds, o.graph, r.from, r.to, n, 2);
        j["moved"] = moved;
        text = std::to_string(moved) + " points moved.";
    }
    j["text"] = text;
    report(o.json, j, text);
    return ExitCode::Ok;
}

int regions(const RangeOptions& o) {
    GraphCommand c(o, false);
    DataSet& ds = c.ds;
    Graph& g = c.g;
    const Range r = chosenRange(ds, g, o.from, o.to);
    const std::string units = g.vodUnits();
    const std::string tu = ds.timeUnits();
    const double m = ds.timeMultiplier();
    // The options supply the distance unit and probe length that the output reports, next to the
    // regions found.
    const VodRegions::Options opt = GraphVodAnalysis::regionOptions(ds, o.graph);
    const VodRegions::Result res = GraphVodAnalysis::findRegions(ds, o.graph, r.from, r.to);
    // Converts milliseconds into the data set's time unit: with a multiplier of 1000, 2500 ms
    // shows as 2.5.
    const auto shown = [m](double ms) { return ms / m; };
    const VodRegions::Detonation& d = res.detonation;
    json j{{"graph", o.graph},
           {"from", r.from},
           {"to", r.to},
           {"time_unit", tu},
           {"unit", units},
           {"distance_unit", opt.distanceUnit},
           {"probe_length", opt.probeLength}};
    // The detonation's fields are written whether or not it was found; the text form prints its
    // line only when found.
    j["detonation"] = {{"found", d.found},
                       {"start", shown(d.startMs)},
                       {"end", shown(d.endMs)},
                       {"start_distance", d.startDistance},
                       {"end_distance", d.endDistance},
                       {"end_kind", VodRegions::endKindText(d.end)}};
    json list = json::array();
    for (const VodRegions::Region& reg : res.regions) {
        json e{{"start", shown(reg.startMs)},
               {"end", shown(reg.endMs)},
               {"start_distance", reg.startDistance},
               {"end_distance", reg.endDistance},
               {"length", reg.length},
               {"vod", reg.stats.vod},
               {"label", TwoPointTexts::regressionVodText(reg.stats.slope, units)},
               {"samples", reg.stats.samples},
               {"backward_steps", reg.backwardSteps},
               {"text", GraphVodAnalysis::regionStatisticsText(reg, opt.distanceUnit)}};
        // Each region carries the same regression statistics and steadiness fields that vod
        // prints.
        addStatistics(e, reg.stats, reg.steadiness);
        list.push_back(e);
    }
    j["regions"] = list;
    json breaks = json::array();
    for (double b : res.breakpointsMs) {
        breaks.push_back(shown(b));
    }
    j["breakpoints"] = breaks;
    const VodRegions::Verdict& v = res.verdict;
    j["verdict"] = {{"verdict", VodRegions::verdictText(v.kind)},
                    {"reason", v.reason},
                    {"peak_vod", v.peakVod},
                    {"last_vod", v.lastVod},
                    {"change_percent", v.changePercent},
                    {"distance_reached", v.distanceReached}};
    j["spikes_left_out"] = res.spikes;
    j["noise"] = res.noise;
    if (o.json) {
        print(j);
        return ExitCode::Ok;
    }
    if (d.found) {
        std::cout << "detonation: " << timeText(shown(d.startMs), tu) << " to "
                  << timeText(shown(d.endMs), tu) << ", " << d.startDistance << " to "
                  << d.endDistance << " " << opt.distanceUnit << " ("
                  << VodRegions::endKindText(d.end) << ")\n";
    }
    // Regions are numbered from 1 in the order findRegions returned them.
    for (std::size_t k = 0; k < res.regions.size(); ++k) {
        const VodRegions::Region& reg = res.regions[k];
        std::cout << "region " << k + 1 << ": " << timeText(shown(reg.startMs), tu) << " to "
                  << timeText(shown(reg.endMs), tu) << ": "
                  << GraphVodAnalysis::regionStatisticsText(reg, opt.distanceUnit) << "\n";
    }
    // The verdict line always prints, found detonation or not.
    std::cout << "verdict: " << VodRegions::verdictText(v.kind) << " (" << v.reason << ")\n";
    return ExitCode::Ok;
}

} // namespace

// One options object serves every analysis command; each callback captures the shared pointer, so
// it lives as long as the parser.
void addAnalysisCommands(CLI::App& app, int& rc) {
    auto o = std::make_shared<AnalysisOptions>();
    auto* infoCmd = app.add_subcommand("info", "Describe a data set and its graphs");
    infoCmd->add_option("SET", o->infoSet, "the data set's set file (.qn2)")->required();
    infoCmd->add_flag("--json", o->infoJson, "print JSON");
    infoCmd->callback([o, &rc] { rc = runCommand([o] { return info(o->infoSet, o->infoJson); }); });

    auto* vodCmd = app.add_subcommand("vod", "VOD between two times of a graph");
    addRangeOptions(vodCmd, o->vod, true);
    // Only the two listed methods pass; regression is the default.
    vodCmd->add_option("--method", o->method, "regression (every sample) or two-point")
        ->check(CLI::IsMember({"regression", "two-point"}))
        ->capture_default_str();
    vodCmd->callback([o, &rc] { rc = runCommand([o] { return vod(o->vod, o->method); }); });

    auto* regionCmd = app.add_subcommand(
        "regions",
        "Find the detonation and its straight-line VOD regions, with the shot's verdict");
    // regions and despike take the graph's own range when --from and --to are left out.
    addRangeOptions(regionCmd, o->regions, false);
    regionCmd->callback([o, &rc] { rc = runCommand([o] { return regions(o->regions); }); });

    auto* avgCmd = app.add_subcommand("average", "Average distance between two times");
    addRangeOptions(avgCmd, o->average, true);
    avgCmd->callback([o, &rc] { rc = runCommand([o] { return average(o->average); }); });

    auto* integralCommand =
        app.add_subcommand("integral", "Integral of distance over time (units * ms)");
    addRangeOptions(integralCommand, o->integral, true);
    integralCommand->add_flag("--stop-at-baseline", o->stopAtBaseline,
                              "stop at the first value of 0 or less");
    integralCommand->callback(
        [o, &rc] { rc = runCommand([o] { return integral(o->integral, o->stopAtBaseline); }); });

    auto* spikeCmd = app.add_subcommand(
        "despike", "Raise every dip below the highest distance so far (sub-graphs only)");
    addRangeOptions(spikeCmd, o->despike, false);
    // despike must be given --graph, so the default of 1, the channel graph it refuses, never
    // applies unnoticed.
    spikeCmd->get_option("--graph")->required();
    spikeCmd->add_flag("--dry-run", o->dryRun, "only count the points that would move");
    spikeCmd->callback(
        [o, &rc] { rc = runCommand([o] { return despike(o->despike, o->dryRun); }); });
}
