#pragma once

#include "core/base/SetFile.h"
#include "core/conversion/DistanceTable.h"
#include "core/dataset/DataProblems.h"
#include "core/dataset/GraphSections.h"
#include "core/dataset/GraphSlots.h"
#include "core/dataset/PlotSeries.h"
#include "core/dataset/PointEdits.h"
#include "core/dataset/PointValues.h"
#include "core/dataset/RawSamples.h"
#include "core/dataset/TimeAxis.h"
#include "core/graph/GraphDataSource.h"
#include "core/rawdata/MissingSamples.h"
#include "core/rawdata/RawFileSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class DataSetHost;

// One opened test: its set file, raw samples, conversion tables and graphs (graph 1 the channel
// graph, sub-graphs after it). Times are milliseconds unless the data set rescales its time
// axis; locations are 1-based sample numbers within the channel. Its graph objects reach it as
// their GraphDataSource; it reaches the program through the host it is created with, which must
// outlive it. The work is done by its parts (slots, sections, time axis, samples, problems, point
// values and edits, plot series); this class opens the set and answers for them.
class DataSet final : public GraphDataSource {
public:
    explicit DataSet(DataSetHost& host);
    ~DataSet() override;
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // Opens the set file as data set number dataSetNr and creates its graphs. Reports failures
    // to the user (silent suppresses the opening messages, not the warnings), the system's text
    // with the cause on a second line, and answers false. With services().openingWritesNothing
    // (tools whose commands only read) it writes nothing to the set file (no "NrAnnotations", no
    // writability probe, no read-only message); edits still write.
    bool open(const std::string& setFilePath, long dataSetNr, bool silent);
    // Why open failed (empty after an opening that succeeded).
    const std::string& openingFailure() const { return openingFailure_; }
    long dataSetNr() const { return slots_.dataSetNr(); }
    // Whether the graphs build their plot series when they open (the default), or only when
    // they are replotted. Set before opening.
    void setSeriesAtOpening(bool series) { seriesAtOpening_ = series; }
    bool seriesAtOpening() const override { return seriesAtOpening_; }
    void closeAll();
    // Rebuilds the graph's conversion table from the set file (after the unit resistance changed).
    void redoSettings(long graphNr) { slots_.redoTable(graphNr); }
    void getChannelInfo(long graphNr, bool& scopeChannel, long& channelSection) const;
    bool vodChannel(int) const { return true; }
    long getMainWithDefault(const std::string& key, long defaultValue) const {
        return setFile_.mainLongWithDefault(key, defaultValue);
    }
    // Throws the set file's "String not found" error when the unit is absent.
    void curSetFeetOrMetres(bool& metres, bool& unitSet) const override;
    void getUnitResValuePlm(int channel, double& unitRes, bool& metres, bool& unitSet) const;
    void distanceUnitVod(std::string& unit, bool& found) const override;
    void tv2SerialNumber(std::string& serial, bool& found) const;
    bool testCurIniFileWriteable() { return sections_.setFileWritable(); }
    std::string multiFileGraphPrefix() const override { return {}; }
    std::string fileNoPathNoExtDotAtEnd() const { return setFile_.getNameNoPathNoExtDotAtEnd(); }
    // "Length unit for unit resistance" + "/s".
    std::string channelUnits() const override;
    // "Distance (" + unit + ")"; throws when the unit is absent.
    std::string quantityUnitStrPlmVod(int channel) const override;

    // Forwarded to the graph object; a negative or unknown graph number is ignored.
    double getGraphValue(long graphNr, long code) const;
    std::string getGraphString(long graphNr, long code) const;
    void sendGraphMsg(long graphNr, long code) { slots_.sendMsg(graphNr, code); }
    void setCurGraphStr(long graphNr, long code, const std::string& text);
    void sendVibGraphMsg(long) {}

    // The graph window's requests, relayed to the host.
    void graphBecameCurrent(long graphNr) override;
    void exitGraphsToIntro() override;
    void exitGraphsToOpenSet() override;
    DataSet* dataSet() override { return this; }

    // Graph sections by graph number.
    std::string getGraphIniStr(long graphNr, const std::string& key) const {
        return sections_.getGraphIniStr(graphNr, key);
    }
    std::string getGraphIniStrDefault(long graphNr, const std::string& key,
                                      const std::string& defaultText) const override {
        return sections_.getGraphIniStrDefault(graphNr, key, defaultText);
    }
    double getGraphIniValue(long graphNr, const std::string& key) const override {
        return sections_.getGraphIniValue(graphNr, key);
    }
    double getGraphIniValueDefault(long graphNr, const std::string& key,
                                   double defaultValue) const override {
        return sections_.getGraphIniValueDefault(graphNr, key, defaultValue);
    }
    long getGraphIniVal(long graphNr, const std::string& key) const {
        return sections_.getGraphIniVal(graphNr, key);
    }
    long getGraphIniValDefault(long graphNr, const std::string& key, long defaultValue) const {
        return sections_.getGraphIniValDefault(graphNr, key, defaultValue);
    }
    long getNextGraphIniLong(long graphNr, const std::string& key) override {
        return sections_.getNextGraphIniLong(graphNr, key);
    }
    bool getGraphIniBool(long graphNr, const std::string& key) const override {
        return sections_.getGraphIniBool(graphNr, key);
    }
    void writeGraphIniStr(long graphNr, const std::string& key, const std::string& text) {
        sections_.writeGraphIniStr(graphNr, key, text);
    }
    void saveNewStartEndTimes(long graphNr, double startTime, double endTime) override {
        sections_.saveNewStartEndTimes(graphNr, startTime, endTime);
    }
    void saveNewStartEndYvalues(long graphNr, double minimum, double maximum) override {
        sections_.saveNewStartEndYvalues(graphNr, minimum, maximum);
    }
    void setNewAxisLimits(long graphNr, double xmin, double ymin, double xmax, double ymax) {
        sections_.setNewAxisLimits(graphNr, xmin, ymin, xmax, ymax);
    }
    // Saves the current view of the current graph as a new sub-graph. Throws on failure; keys
    // and files already written stay.
    void saveGraphAs(long sourceGraphNr, const std::string& title, int type);
    void deleteGraph(long graphNr) override { sections_.deleteGraph(graphNr); }
    std::string getEventPlotName(long eventNr) const override {
        return sections_.eventPlotName(eventNr);
    }
    std::string tempPlotName() const { return sections_.tempPlotName(); }
    // Picture name of a graph: root + "_C" + channel + "G" + two-digit graph number + suffix,
    // with the time of day added when that file exists.
    std::string graphFileName(long graphNr, const std::string& suffix) const override {
        return sections_.graphFileName(graphNr, suffix);
    }
    bool showOpenClosedCircuit(long graphNr) const override {
        return sections_.showOpenClosedCircuit(graphNr);
    }

    // Plot series: x and y are resized here (1-based, index 0 unused).
    void setPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                              long pointLimit, long& count, double& xmin, double& xmax,
                              double& ymin, double& ymax) override;
    void setPlotDataMaxMinTimes(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                long pointLimit, long& count, double startTime, double endTime,
                                bool& thinned, double& xmin, double& xmax, double& ymin,
                                double& ymax) override;
    // A multiplier of 0 counts as 1.
    void setNewTimeMultiplier(double multiplier, const std::string& unitName) {
        time_.rescale(multiplier, unitName);
    }
    std::string timeUnits() const override { return time_.units(); }
    double timeMultiplier() const { return time_.multiplier(); }

    // Location of a time in the data set's time unit: rounded to the nearest location (halves
    // to even), within 1 .. points per channel - 1.
    long locationOfTime(double time) const { return time_.locationOfTime(time); }
    // Time of a location in the data set's time unit.
    double timeOfLocation(long location) const { return time_.timeOfLocation(location); }
    // The graph's value at a location: its table at the sample, or the moved value. Answers
    // false for a removed location.
    // Answers false for a removed location and for a sample never received.
    bool locationValue(long graphNr, long location, double& value) {
        return points_.locationValue(graphNr, location, value);
    }
    bool locationRemoved(long graphNr, long location) {
        return points_.locationRemoved(graphNr, location);
    }
    // Values of count locations from first on, in bulk: values[k] is the value of location
    // first + k (its table value, or its moved value when useMoved), removed[k] is 1 when
    // useRemoved and the location is removed, and for every sample never received (its value
    // is then 0). Throws NumberedError 9 for locations outside the data.
    void getLocationValues(long graphNr, long first, long count, bool useRemoved, bool useMoved,
                           double* values, std::uint8_t* removed) {
        points_.locationValues(graphNr, first, count, useRemoved, useMoved, values, removed);
    }

    // Removed and moved points of a sub-graph. Each store outside beginPointEdits and
    // endPointEdits is an edit of its own. A store that fails puts the graph's point files back
    // as they were and throws NumberedError (75 when a file cannot be written).
    void storeRemovedPt(double time, long graphNr, long channel) override;
    void storeMovedPt(long graphNr, long channel, double time, double newValue) override;
    void storeMovedPtAtLocation(long graphNr, long location, double newValue) {
        edits_.storeMoved(graphNr, location, newValue);
    }
    // From the point files, which are the truth where "Removed" or "Moved" says otherwise.
    // graphHasRemovedPts is also true when samples of the set were never received: the
    // calculations then leave out locations as they do removed points.
    bool graphHasRemovedPts(long graphNr) const;
    bool graphHasMovedPts(long graphNr) const;
    long removedPtCount(long graphNr) const { return points_.removedCount(graphNr); }
    long movedPtCount(long graphNr) const { return points_.movedCount(graphNr); }

    // Many point edits of one sub-graph as one step (despike). Begin waits for the set file's
    // lock (FileLock), rereads the graph's point files and remembers them; it throws
    // NumberedError 75, before anything is written, when the set file cannot be written. The
    // stores in between write the point files only. End writes "Removed" and "Moved" once,
    // as the point files count them, and releases the lock; when that write fails it puts
    // the point files back and throws. cancel puts the point files back and releases the lock.
    void beginPointEdits(long graphNr) { edits_.begin(graphNr); }
    void endPointEdits(long graphNr) { edits_.end(graphNr); }
    void cancelPointEdits(long graphNr) { edits_.cancel(graphNr); }

    // Samples never received from the recorder (a download that broke off), as the set file
    // names them: no value, left out of every graph's series (drawn as a gap), calculations,
    // regions and exports. Empty for a whole recording.
    const std::vector<MissingSamples::Run>& notReceived() const { return problems_.notReceived(); }
    bool locationNotReceived(long location) const {
        return problems_.locationNotReceived(location);
    }
    // Samples never received between two locations (inclusive).
    long notReceivedBetween(long first, long last) const {
        return problems_.notReceivedBetween(first, last);
    }
    // Why this set's figures cannot be taken as they stand, one line each: samples never
    // received, a raw data file shorter than the set file says, calibration values that the
    // recorder or a probe cannot have. Each is shown as a message when the set opens.
    const std::vector<std::string>& dataProblems() const { return problems_.texts(); }
    // True when a calibration value or the unit resistance lies outside what the recorder and
    // its probes allow: VODs from the set cannot be trusted.
    bool calibrationImpossible() const { return problems_.calibrationImpossible(); }
    // "629146 samples never received", for the graphs' information line; empty for none.
    std::string dataNote() const override { return problems_.dataNote(); }

    // Facts of the open data set.
    const SetFile& setFile() const { return setFile_; }
    const std::string& setFileName() const { return setFile_.setFileName(); }
    int channels() const { return channels_; }
    long pointsPerChannel() const { return time_.points(); }
    // Time origin and point interval in milliseconds (not rescaled).
    double timeOrigin() const { return time_.origin(); }
    double pointInterval() const { return time_.interval(); }
    bool rawDataOpen() const { return samples_.isOpen(); }
    long graphCount() const { return slots_.count(); }
    // The graph object of a slot, or nullptr for an empty slot or a number outside the table.
    Graph* graph(long graphNr) const { return slots_.graph(graphNr); }
    GraphBroker& broker() { return slots_.broker(); }
    const std::vector<double>& graphTable(long graphNr) const;
    // The raw samples of the graph's channel for locations first..first+count-1 (low 14 bits).
    void copySamples(long firstLocation, long count, std::uint16_t* out) const {
        samples_.copySamples(firstLocation, count, out);
    }
    void copyGraphSamples(long graphNr, long firstLocation, long count, std::uint16_t* out);

private:
    void openRawData();
    // Step 2 of the opening: the set file's checks and counts; answers the sub-graphs to open.
    long readCounts();
    void showOpeningMessages();

    DataSetHost& host_;
    bool silent_ = false;
    std::string openingFailure_;
    bool seriesAtOpening_ = true;
    int channels_ = 0;
    SetFile setFile_;
    RawFileSettings rawSettings_;
    DistanceTable tables_;
    TimeAxis time_;
    DataProblems problems_;
    RawSamples samples_;
    GraphSlots slots_;
    GraphSections sections_;
    PointValues points_;
    PointEdits edits_;
    PlotSeries series_;
};
