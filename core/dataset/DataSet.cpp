/*
 * Opens one test from its set file and then answers the questions its graphs ask as their data
 * source, passing most of them on to its parts: slots, sections, time axis, raw samples, problems,
 * point values, edits and plot series. open runs in numbered steps: set up the set file and
 * tables, check the set file and read its counts under a shared file lock, open the raw data,
 * check the unit resistance and calibration, create the channel graphs and sub-graphs, then show
 * messages. A failure at any step is reported with that step's number and closes everything again.
 * The remaining members read set file values or forward to the host, the graph objects and the
 * parts.
 */
#include "core/dataset/DataSet.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileLock.h"
#include "core/base/FileSystem.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"
#include "core/base/UserInteraction.h"
#include "core/dataset/DataSetHost.h"
#include "core/dataset/GraphSlot.h"
#include "core/dataset/SetFileChecks.h"
#include "core/graph/GraphCodes.h"
#include "core/graph/SeriesThinning.h"
#include "core/rawdata/RawSampleReader.h"

#include <algorithm>
#include <cctype>

namespace {

void bottomMessage(const std::string& text) {
    userInteraction().setBottomMessage(text);
}

// Copies the thinning result out into the output parameters that the GraphDataSource interface
// uses.
void setSeriesResult(const SeriesThinning::Result& series, long& count, bool& thinned, double& xmin,
                     double& xmax, double& ymin, double& ymax) {
    count = series.count;
    thinned = series.thinned;
    xmin = series.xmin;
    xmax = series.xmax;
    ymin = series.ymin;
    ymax = series.ymax;
}

} // namespace

// Each part keeps references to members that are declared before it in the class, and members are
// built in their declaration order, so reordering those declarations would hand parts references
// to objects not yet constructed.
DataSet::DataSet(DataSetHost& host)
    : host_(host), slots_(*this, host, setFile_, tables_), sections_(setFile_, slots_),
      points_(setFile_, slots_, samples_, problems_),
      edits_(setFile_, slots_, sections_, points_, time_),
      series_(setFile_, slots_, samples_, time_, problems_, points_, sections_) {}

DataSet::~DataSet() = default;

// ---------------------------------------------------------------------------------------------
// Opening

bool DataSet::open(const std::string& setFilePath, long dataSetNr, bool silent) {
    // Keeps track of the step reached, so the failure message can say where the opening stopped.
    int step = 1;
    openingFailure_.clear();
    problems_.clear();
    try {
        slots_.setDataSetNr(dataSetNr);
        silent_ = silent;
        host_.setCurGraph(dataSetNr, 1);
        setFile_.setUp(setFilePath);
        // Replaced with fresh objects so that settings and tables from an earlier opening of this
        // object do not carry over.
        rawSettings_ = RawFileSettings();
        tables_ = DistanceTable();
        tables_.setUp(setFile_, rawSettings_);

        step = 2;
        // Where the first reads would fail anyway; the cause is said plainly.
        SetFileChecks::checkSetFile(setFilePath);
        // An edit in another process is either wholly seen or not at all.
        const FileLock reading(setFilePath, FileLock::Mode::Shared);
        // The shared lock is held until the try block ends, so the counts, raw data, checks and
        // graph creation all see one version of the set file.
        const long events = readCounts();
        const long total = std::max(0L, events) + channels_;
        bottomMessage("Graph " + std::to_string(1) + " of " + std::to_string(total));

        step = 3;
        openRawData();

        step = 4;
        DataProblems::checkUnitResistance(setFile_, rawSettings_);
        slots_.makeChannelTables(channels_);
        problems_.checkCalibration(setFile_, [this] {
            double unitRes = 0;
            bool metres = false, unitSet = false;
            getUnitResValuePlm(1, unitRes, metres, unitSet);
            return unitRes;
        });

        step = 5;
        for (int c = 1; c <= channels_; ++c) {
            slots_.createChannelGraph();
        }

        step = 6;
        for (long n = 1; n <= events; ++n) {
            // Sub-graph numbers passed on are capped at 100000 so the int conversion cannot
            // overflow; readCounts has already limited events.
            slots_.createSubGraph(static_cast<int>(std::min(n, 100000L)), static_cast<int>(total),
                                  channels_);
        }

        step = 7;
        showOpeningMessages();
        return true;
    } catch (const std::exception& e) {
        // The system's text, and on a second line what was wrong and where.
        openingFailure_ = e.what();
        if (!silent) {
            Messages::showMessage("Error " + std::to_string(step) + " : Graphs not shown.[nl]" +
                                  openingFailure_);
        }
        // Undoes whatever the steps had built, so a failed opening leaves no half-open graphs or
        // temporary plot file behind.
        closeAll();
        host_.showToolPalette(false);
        if (!silent) {
            host_.showIntroBox();
        }
        return false;
    }
}

long DataSet::readCounts() {
    const std::string& setFilePath = setFile_.setFileName();
    long events = setFile_.mainLongWithDefault("NrEventGraphs", 0);
    SetFileChecks::requireNumber(setFilePath, "settings", "NrChannels");
    try {
        channels_ = setFile_.nrChannels();
    } catch (const NumberedError&) {
        // A count that does not fit becomes 0 and so fails the range check below with the text as
        // found in the file.
        channels_ = 0; // beyond 16 bits: said below as any other count out of range
    }
    if (channels_ < 1 || channels_ > 5) {
        throw NumberedError(ErrorNumber::IntegerOverflow, ErrorSource::SetFile,
                            "\"NrChannels\" of section [settings] is " +
                                setFile_.getMainStr("NrChannels") + " in " + setFilePath +
                                "; it must lie between 1 and 5");
    }
    // Only sections that exist can become sub-graphs, and sub-graph numbers end at the last:
    // an absurd count must not keep the opening busy.
    const long sections =
        std::min(SetFileChecks::lastEventSection(setFilePath), GraphSlots::LastSubGraph);
    // With "NrEventGraphs" set to 12 and sections only up to Event7, the user is told and 7
    // sub-graphs are opened.
    if (events > sections) {
        Messages::showMessage(
            "\"NrEventGraphs\" is " + std::to_string(events) + " in " + setFilePath +
            ", but sub-graph sections go only up to Event" + std::to_string(sections) +
            (sections == GraphSlots::LastSubGraph ? " (the last sub-graph number)" : "") +
            ".[nl]The sub-graphs after it are left out.");
        events = sections;
    }
    if (setFile_.isSettingTrue("settings", "Change Time")) {
        try {
            // A factor that is missing counts as 1; a multiplier of 0 is also taken as 1 by the
            // time axis.
            setNewTimeMultiplier(
                static_cast<double>(setFile_.mainLongWithDefault("Change Time Factor", 1)),
                setFile_.getMainStr("Change Time Units"));
        } catch (const std::exception&) {
            // A rescaling that cannot be read leaves the time axis unscaled.
        }
    }
    return events;
}

void DataSet::openRawData() {
    try {
        // The word count returned is compared with "NumPtsDownloaded" by readNotReceived.
        const long long words = samples_.open(setFile_, channels_, rawSettings_, time_);
        problems_.readNotReceived(setFile_, samples_.fileName(), words, time_);
    } catch (const std::exception& e) {
        // A raw file that fails to open does not stop the opening: the samples are emptied and the
        // time axis set to 0 points, the failure is reported, and the graphs are still created
        // from the set file.
        samples_.reset();
        time_.setPoints(0);
        samples_.reportOpeningFailure(e);
    }
}

void DataSet::showOpeningMessages() {
    bottomMessage("");
    host_.arrangeIcons();
    if (!silent_) {
        Messages::showMessage("All graphs drawn.");
    }
    // Warnings: shown even to an opening that is silent.
    for (const std::string& problem : problems_.texts()) {
        Messages::showMessage(problem);
    }
    // An opening that writes nothing asks the file system instead of writing a probe; a
    // failed edit then reports the read-only set itself.
    if (!services().openingWritesNothing && !testCurIniFileWriteable()) {
        Messages::showMessage(
            "The settings file is read-only.  You will not be able to save changes to "
            "graphs.[nl]"
            "If the files were copied from a CD, select them, then choose "
            "menu-file-properties and untick read-only.[nl]"
            "If the files are on a CD, you can only view them.");
    }
    host_.focusCurGraph();
}

void DataSet::closeAll() {
    slots_.closeAll();
    samples_.close();
    // An empty set file name means no set was ever set up, so there is no temporary plot file to
    // remove.
    if (!setFile_.setFileName().empty()) {
        fileSystem().remove(tempPlotName());
    }
    host_.closePointsBoxIfOpen();
}

// ---------------------------------------------------------------------------------------------
// Data set facts

void DataSet::getChannelInfo(long graphNr, bool& scopeChannel, long& channelSection) const {
    scopeChannel = false;
    const GraphSlot& s = slots_.slot(graphNr);
    // A sub-graph reads its channel's section; a channel graph's number is used as the section
    // itself. scopeChannel is always answered false.
    channelSection = s.isEvent ? s.channel : graphNr;
}

void DataSet::curSetFeetOrMetres(bool& metres, bool& unitSet) const {
    std::string unit = setFile_.getMainStr("Length unit for unit resistance");
    std::transform(unit.begin(), unit.end(), unit.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    metres = unit == "m";
    unitSet = unit == "m" || unit == "ft";
}

void DataSet::getUnitResValuePlm(int channel, double& unitRes, bool& metres, bool& unitSet) const {
    curSetFeetOrMetres(metres, unitSet);
    bool embedded = false;
    double perMetre = 0;
    rawSettings_.plmUnitResPerMetre(embedded, perMetre);
    // An embedded value is stored per metre and is divided by feet per metre for a set measured in
    // feet; a value from the set file is returned as written, in the set's own unit.
    if (embedded) {
        unitRes = metres ? perMetre : perMetre / 3.280839895;
        return;
    }
    unitRes = setFile_.getChannelDouble(channel, "Unit resistance");
}

void DataSet::distanceUnitVod(std::string& unit, bool& found) const {
    std::string text;
    SettingsValues::getIniStrCheckFound(setFile_.setFileName(), "settings",
                                        "Length unit for unit resistance", text, found);
    unit = found ? text : std::string();
}

void DataSet::tv2SerialNumber(std::string& serial, bool& found) const {
    serial = SettingsValues::getIniStr(setFile_.setFileName(), "settings", "Serial Nr entered", "");
    // An empty serial number counts as not found, the same as an absent key.
    found = !serial.empty();
}

std::string DataSet::channelUnits() const {
    return setFile_.getMainStr("Length unit for unit resistance") + "/s";
}

std::string DataSet::quantityUnitStrPlmVod(int) const {
    return "Distance (" + setFile_.getMainStr("Length unit for unit resistance") + ")";
}

const std::vector<double>& DataSet::graphTable(long graphNr) const {
    return slots_.slot(graphNr).table;
}

void DataSet::copyGraphSamples(long graphNr, long firstLocation, long count, std::uint16_t* out) {
    const GraphSlot& s = slots_.slot(graphNr);
    // Selects the graph's channel on the reader before copying, because copySamples reads from
    // whichever channel was selected last.
    samples_.reader().setupGetInteger(s.channel);
    samples_.copySamples(firstLocation, count, out);
}

// ---------------------------------------------------------------------------------------------
// Forwarding to graph objects and the host

double DataSet::getGraphValue(long graphNr, long code) const {
    Graph* g = graph(graphNr);
    // An empty slot or a graph number outside the table answers 0 instead of throwing.
    return g ? g->graphValue(code) : 0.0;
}

std::string DataSet::getGraphString(long graphNr, long code) const {
    Graph* g = graph(graphNr);
    return g ? g->getGraphString(code) : std::string();
}

void DataSet::setCurGraphStr(long graphNr, long code, const std::string& text) {
    // An event title is written into the graph's section of the set file instead of being handed
    // to the graph object.
    if (code == GraphString::EventTitle) {
        writeGraphIniStr(graphNr, "EventTitle", text);
    } else if (Graph* g = graph(graphNr)) {
        g->setGraphString(code, text);
    }
}

void DataSet::graphBecameCurrent(long graphNr) {
    host_.setCurGraph(dataSetNr(), graphNr);
}

void DataSet::exitGraphsToIntro() {
    host_.exitGraphsToIntro();
}

void DataSet::exitGraphsToOpenSet() {
    host_.exitGraphsToOpenSet();
}

// ---------------------------------------------------------------------------------------------
// Graph sections

void DataSet::saveGraphAs(long sourceGraphNr, const std::string& title, int) {
    sections_.saveGraphAs(sourceGraphNr, title);
}

// ---------------------------------------------------------------------------------------------
// Time axis and plot series

void DataSet::setPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                   long pointLimit, long& count, double& xmin, double& xmax,
                                   double& ymin, double& ymax) {
    bool thinned = false;
    // The thinned flag is dropped because this interface call does not return it.
    setSeriesResult(series_.all(graphNr, x, y, pointLimit), count, thinned, xmin, xmax, ymin, ymax);
}

void DataSet::setPlotDataMaxMinTimes(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                     long pointLimit, long& count, double startTime, double endTime,
                                     bool& thinned, double& xmin, double& xmax, double& ymin,
                                     double& ymax) {
    setSeriesResult(series_.between(graphNr, x, y, pointLimit, startTime, endTime), count, thinned,
                    xmin, xmax, ymin, ymax);
}

// ---------------------------------------------------------------------------------------------
// Point values and edits

void DataSet::storeRemovedPt(double time, long graphNr, long) {
    edits_.storeRemoved(time, graphNr);
}

void DataSet::storeMovedPt(long graphNr, long, double time, double newValue) {
    // The time is rounded to the nearest location on the time axis before the edit is stored; the
    // channel argument is not used.
    storeMovedPtAtLocation(graphNr, locationOfTime(time), newValue);
}

bool DataSet::graphHasRemovedPts(long graphNr) const {
    // Any sample never received makes this true for every graph, since those locations are left
    // out in the same way as removed points.
    return !problems_.notReceived().empty() || removedPtCount(graphNr) > 0;
}

bool DataSet::graphHasMovedPts(long graphNr) const {
    return movedPtCount(graphNr) > 0;
}
