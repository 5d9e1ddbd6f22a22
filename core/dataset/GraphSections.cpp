/*
 * Reads and writes each graph's section of the set file by graph number, finding the section name
 * through the slots. The typed reads hand the section and key to the set file. The Default
 * variants pass the same read to valueOr together with the default. saveGraphAs does its work in
 * this order: it reads a graph's current view, takes a new event number from the settings counter,
 * adds a slot, copies the source's point files and counts, writes the view into the new section,
 * then gives the new graph its table and sets it up. deleteGraph, the plot names and graphFileName
 * all work from the same slot data.
 */
#include "core/dataset/GraphSections.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/SetFile.h"
#include "core/base/ValueOr.h"
#include "core/dataset/GraphSlot.h"
#include "core/dataset/GraphSlots.h"
#include "core/graph/GraphCodes.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The platform's default text of a number: up to 15 significant digits.
std::string numberText(double v) {
    // "%.15g" drops trailing zeros and switches to exponent form for large or small values. For
    // example, 1250 gives "1250" and 1e20 gives "1e+20". 64 bytes always hold the result.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Uses local time from the services clock. For example, 14:05:09 gives "_14h05m09", which
// graphFileName puts between the stem and the suffix.
std::string timeOfDaySuffix() {
    const std::time_t now = services().now();
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "_%02dh%02dm%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

// These are the point files a sub-graph can own under its event number. copyPointsOf copies them
// and deleteGraph removes them.
constexpr CustomFileKind pointFileKinds[] = {CustomFileKind::MovedPointsFirst,
                                             CustomFileKind::MovedPointsSecond,
                                             CustomFileKind::RemovedPoints};

} // namespace

GraphSections::GraphSections(SetFile& setFile, GraphSlots& slots)
    : setFile_(setFile), slots_(slots) {}

// slot() throws SubscriptOutOfRange for a number outside 1..count(), so every read and write below
// throws the same for an unknown graph. The returned reference lives in the slot vector, so it
// must not be held across slots_.add().
const std::string& GraphSections::section(long graphNr) const {
    return slots_.slot(graphNr).section;
}

std::string GraphSections::getGraphIniStr(long graphNr, const std::string& key) const {
    return setFile_.curSetStr(section(graphNr), key);
}

std::string GraphSections::getGraphIniStrDefault(long graphNr, const std::string& key,
                                                 const std::string& defaultText) const {
    return valueOr(defaultText, [&] { return getGraphIniStr(graphNr, key); });
}

double GraphSections::getGraphIniValue(long graphNr, const std::string& key) const {
    return setFile_.getSetDouble(section(graphNr), key);
}

double GraphSections::getGraphIniValueDefault(long graphNr, const std::string& key,
                                              double defaultValue) const {
    return valueOr(defaultValue, [&] { return getGraphIniValue(graphNr, key); });
}

long GraphSections::getGraphIniVal(long graphNr, const std::string& key) const {
    return setFile_.getSetLongInt(section(graphNr), key);
}

long GraphSections::getGraphIniValDefault(long graphNr, const std::string& key,
                                          long defaultValue) const {
    return valueOr(defaultValue, [&] { return getGraphIniVal(graphNr, key); });
}

long GraphSections::getNextGraphIniLong(long graphNr, const std::string& key) {
    return setFile_.readIncrementReturn(section(graphNr), key);
}

bool GraphSections::getGraphIniBool(long graphNr, const std::string& key) const {
    return setFile_.isSettingTrue(section(graphNr), key);
}

void GraphSections::writeGraphIniStr(long graphNr, const std::string& key,
                                     const std::string& text) {
    setFile_.writeStrInCurSet(section(graphNr), key, text);
}

// numberText keeps at most 15 significant digits. These are the same keys saveGraphAs writes for a
// new sub-graph.
void GraphSections::saveNewStartEndTimes(long graphNr, double startTime, double endTime) {
    writeGraphIniStr(graphNr, "StartTimeInMilliSec", numberText(startTime));
    writeGraphIniStr(graphNr, "EndTimeMilliSec", numberText(endTime));
}

// Y1 and Y2 are the keys saveGraphAs writes from the source's YMin and YMax.
void GraphSections::saveNewStartEndYvalues(long graphNr, double minimum, double maximum) {
    writeGraphIniStr(graphNr, "Y1", numberText(minimum));
    writeGraphIniStr(graphNr, "Y2", numberText(maximum));
}

// Changes only the live graph object and writes nothing to the set file. A closed or unknown graph
// gives null here and is ignored.
void GraphSections::setNewAxisLimits(long graphNr, double xmin, double ymin, double xmax,
                                     double ymax) {
    if (Graph* g = slots_.graph(graphNr)) {
        g->setAxisLimits(xmin, ymin, xmax, ymax);
    }
}

// Two different probes are needed, so that a value already stored under "Write" cannot pass as a
// successful write. Any exception, including one for a missing graph 1, counts as not writable.
// After a success the key holds "b".
bool GraphSections::setFileWritable() {
    try {
        const std::string& sec = section(1);
        for (const char* probe : {"a", "b"}) {
            setFile_.writeStrInCurSet(sec, "Write", probe);
            if (setFile_.curSetStr(sec, "Write") != probe) {
                return false;
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A point file that is missing for the source is skipped. An existing one overwrites the target's
// file. copy_file errors propagate to the caller.
void GraphSections::copyPointsOf(long sourceEventNr, long graphNr) {
    const GraphSlot& s = slots_.slot(graphNr);
    for (CustomFileKind kind : pointFileKinds) {
        const std::string from = setFile_.customFileName(kind, sourceEventNr);
        if (Paths::fileExists(from)) {
            fs::copy_file(from, setFile_.customFileName(kind, s.eventNr),
                          fs::copy_options::overwrite_existing);
        }
    }
    for (const char* key : {"Moved", "Removed"}) {
        // The default is 0, so an absent or zero count writes nothing and the target's own key
        // stays as it was.
        const long count = setFile_.eventLongWithDefault(static_cast<int>(sourceEventNr), key, 0);
        if (count > 0) {
            setFile_.writeStrInCurSet(s.section, key, std::to_string(count));
        }
    }
}

// Every value needed from the source, including its event number and kind, is copied out before
// slots_.add(). Adding can reallocate the slot vector and leave the src reference dangling.
void GraphSections::saveGraphAs(long sourceGraphNr, const std::string& title) {
    Graph* source = slots_.graph(sourceGraphNr);
    if (!source) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "No graph " + std::to_string(sourceGraphNr));
    }
    const double xmin = source->graphValue(GraphValue::XMin);
    const double xmax = source->graphValue(GraphValue::XMax);
    const double ymin = source->graphValue(GraphValue::YMin);
    const double ymax = source->graphValue(GraphValue::YMax);
    const int channel = static_cast<int>(source->graphValue(GraphValue::Channel));
    const std::string mainTitle = source->getGraphString(GraphString::MainTitle);
    const std::string subTitle = source->getGraphString(GraphString::SubTitle);
    const std::string xTitle = source->getGraphString(GraphString::XAxisTitle);
    const long annotations = getGraphIniValDefault(sourceGraphNr, "NrAnnotations", 0);
    const GraphSlot& src = slots_.slot(sourceGraphNr);
    const long sourceEvent = src.eventNr;
    const bool sourceIsEvent = src.isEvent;

    // n becomes the new sub-graph's event number. It names both the section ([EventN]) and the
    // point and plot files.
    const int n = setFile_.readIncrementReturn16("settings", "NrEventGraphs");
    const long g = slots_.add();
    // The slot is fetched only after add(), so this reference is to the new slot.
    GraphSlot& s = slots_.slot(g);
    s.section = SetFile::eventSection(n);
    s.eventNr = n;
    s.channel = channel;
    s.isEvent = true;
    // Only a sub-graph source has point files. A channel graph source gives a sub-graph without
    // points.
    if (sourceIsEvent) {
        copyPointsOf(sourceEvent, g);
    }
    // Points are set up after the copy, so they open the copied files.
    s.points.setUp(setFile_, s.eventNr);

    writeGraphIniStr(g, "StartTimeInMilliSec", numberText(xmin));
    writeGraphIniStr(g, "EndTimeMilliSec", numberText(xmax));
    writeGraphIniStr(g, "YS", "T");
    writeGraphIniStr(g, "Y1", numberText(ymin));
    writeGraphIniStr(g, "Y2", numberText(ymax));
    writeGraphIniStr(g, "EventChannelNr", std::to_string(channel));
    writeGraphIniStr(g, "EventTitle", title);
    writeGraphIniStr(g, "NrAnnotations", std::to_string(annotations));

    // shiftedTable throws LookupTableNotCreated when that channel has no open channel graph. In
    // that case the keys written above stay.
    slots_.setTable(g, slots_.shiftedTable(g, channel));
    // The slot is read again here rather than reusing s.
    Graph* created = slots_.slot(g).graph.get();
    created->setAsEvent(true);
    created->setEventNr(n);
    created->setChannelNr(channel);
    created->setUp(setFile_.setFileName());
    slots_.sendMsg(g, GraphMsg::RebuildYAxisTitle);
    // The titles are set after setUp and the Y-axis rebuild, so the source's titles are the ones
    // that remain.
    created->setGraphString(GraphString::MainTitle, mainTitle);
    created->setGraphString(GraphString::SubTitle, subTitle);
    created->setGraphString(GraphString::XAxisTitle, xTitle);
    slots_.sendMsg(g, GraphMsg::RestoreNormal);
}

// Only the "Graph Deleted" flag keeps createSubGraph from opening this sub-graph again. The slot
// and its graph object are left as they are.
void GraphSections::deleteGraph(long graphNr) {
    const GraphSlot& s = slots_.slot(graphNr);
    if (!s.isEvent) {
        return; // channel graphs cannot be deleted
    }
    writeGraphIniStr(graphNr, "Graph Deleted", "T");
    FileSystem& files = fileSystem();
    for (CustomFileKind kind : pointFileKinds) {
        files.remove(setFile_.customFileName(kind, s.eventNr));
    }
    files.remove(eventPlotName(s.eventNr));
}

// Event numbers start at 1. Number 0 gives the temporary plot name, as tempPlotName shows.
std::string GraphSections::eventPlotName(long eventNr) const {
    return setFile_.plotFileName(static_cast<int>(eventNr));
}

std::string GraphSections::tempPlotName() const {
    return setFile_.plotFileName(0);
}

// For example, set file run.set, channel 2, graph 5 and suffix ".png" give run_C2G05.png. If that
// file exists, the result is something like run_C2G05_14h05m09.png. Graph numbers above 99 keep
// all their digits.
std::string GraphSections::graphFileName(long graphNr, const std::string& suffix) const {
    std::string root = Paths::changeExtension(setFile_.setFileName(), "");
    root.pop_back(); // the final period
    char graphDigits[16];
    std::snprintf(graphDigits, sizeof graphDigits, "%02ld", graphNr);
    const std::string stem =
        root + "_C" + std::to_string(slots_.slot(graphNr).channel) + "G" + graphDigits;
    const std::string name = stem + suffix;
    // Only the plain name is tested; the name with the time added is used without a further check.
    return Paths::fileExists(name) ? stem + timeOfDaySuffix() + suffix : name;
}

// A channel graph answers false without reading the key. A sub-graph answers true only when ShowOC
// is exactly 1. Any exception answers false.
bool GraphSections::showOpenClosedCircuit(long graphNr) const {
    try {
        return slots_.slot(graphNr).isEvent && getGraphIniValDefault(graphNr, "ShowOC", 0) == 1;
    } catch (const std::exception&) {
        return false;
    }
}
