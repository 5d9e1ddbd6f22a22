#pragma once

#include "core/graph/GraphDataSource.h"
#include "core/rawdata/MissingSamples.h"
#include "core/base/SetFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RawSampleReader;
class DistanceTable;
class MovedPoints;
class RawFileSettings;
class RemovedPoints;
class Graph;
class GraphBroker;
class DataSetHost;
class FileLock;

// One opened test: its set file, raw samples, conversion tables and graphs (graph 1 the channel
// graph, sub-graphs after it). Times are milliseconds unless the data set rescales its time
// axis; locations are 1-based sample numbers within the channel. Its graph objects reach it as
// their GraphDataSource; it reaches the program through the host it is created with, which must
// outlive it.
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
    long dataSetNr() const { return dataSetNr_; }
    // Whether the graphs build their plot series when they open (the default), or only when
    // they are replotted. Set before opening.
    void setSeriesAtOpening(bool series) { seriesAtOpening_ = series; }
    bool seriesAtOpening() const override { return seriesAtOpening_; }
    void closeAll();
    // Rebuilds the graph's conversion table from the set file (after the unit resistance changed).
    void redoSettings(long graphNr);
    void getChannelInfo(long graphNr, bool& scopeChannel, long& channelSection) const;
    bool vodChannel(int) const { return true; }
    long getMainWithDefault(const std::string& key, long defaultValue) const;
    // Throws the set file's "String not found" error when the unit is absent.
    void curSetFeetOrMetres(bool& metres, bool& unitSet) const override;
    void getUnitResValuePlm(int channel, double& unitRes, bool& metres, bool& unitSet) const;
    void distanceUnitVod(std::string& unit, bool& found) const override;
    void tv2SerialNumber(std::string& serial, bool& found) const;
    bool testCurIniFileWriteable();
    std::string multiFileGraphPrefix() const override { return {}; }
    std::string fileNoPathNoExtDotAtEnd() const;
    // "Length unit for unit resistance" + "/s".
    std::string channelUnits() const override;
    // "Distance (" + unit + ")"; throws when the unit is absent.
    std::string quantityUnitStrPlmVod(int channel) const override;

    // Forwarded to the graph object; a negative or unknown graph number is ignored.
    double getGraphValue(long graphNr, long code) const;
    std::string getGraphString(long graphNr, long code) const;
    void sendGraphMsg(long graphNr, long code);
    void setCurGraphStr(long graphNr, long code, const std::string& text);
    void sendVibGraphMsg(long) {}

    // The graph window's requests, relayed to the host.
    void graphBecameCurrent(long graphNr) override;
    void exitGraphsToIntro() override;
    void exitGraphsToOpenSet() override;
    DataSet* dataSet() override { return this; }

    // Graph sections by graph number.
    std::string getGraphIniStr(long graphNr, const std::string& key) const;
    std::string getGraphIniStrDefault(long graphNr, const std::string& key,
                                       const std::string& defaultText) const override;
    double getGraphIniValue(long graphNr, const std::string& key) const override;
    double getGraphIniValueDefault(long graphNr, const std::string& key,
                                    double defaultValue) const override;
    long getGraphIniVal(long graphNr, const std::string& key) const;
    long getGraphIniValDefault(long graphNr, const std::string& key, long defaultValue) const;
    long getNextGraphIniLong(long graphNr, const std::string& key) override;
    bool getGraphIniBool(long graphNr, const std::string& key) const override;
    void writeGraphIniStr(long graphNr, const std::string& key, const std::string& text);
    void saveNewStartEndTimes(long graphNr, double startTime, double endTime) override;
    void saveNewStartEndYvalues(long graphNr, double minimum, double maximum) override;
    void setNewAxisLimits(long graphNr, double xmin, double ymin, double xmax, double ymax);
    // Saves the current view of the current graph as a new sub-graph. Throws on failure; keys
    // and files already written stay.
    void saveGraphAs(long sourceGraphNr, const std::string& title, int type);
    void deleteGraph(long graphNr) override;
    std::string getEventPlotName(long eventNr) const override;
    std::string tempPlotName() const;
    // Picture name of a graph: root + "_C" + channel + "G" + two-digit graph number + suffix,
    // with the time of day added when that file exists.
    std::string graphFileName(long graphNr, const std::string& suffix) const override;
    bool showOpenClosedCircuit(long graphNr) const override;

    // Plot series: x and y are resized here (1-based, index 0 unused).
    void setPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                              long pointLimit, long& count, double& xmin, double& xmax,
                              double& ymin, double& ymax) override;
    void setPlotDataMaxMinTimes(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                long pointLimit, long& count, double startTime, double endTime,
                                bool& thinned, double& xmin, double& xmax, double& ymin,
                                double& ymax) override;
    // A multiplier of 0 counts as 1.
    void setNewTimeMultiplier(double multiplier, const std::string& unitName);
    std::string timeUnits() const override;
    double timeMultiplier() const { return timeRescaled_ ? timeMultiplier_ : 1.0; }

    // Location of a time in the data set's time unit: rounded to the nearest location (halves
    // to even), within 1 .. points per channel - 1.
    long locationOfTime(double time) const;
    // Time of a location in the data set's time unit.
    double timeOfLocation(long location) const;
    // The graph's value at a location: its table at the sample, or the moved value. Answers
    // false for a removed location.
    // Answers false for a removed location and for a sample never received.
    bool locationValue(long graphNr, long location, double& value);
    bool locationRemoved(long graphNr, long location);
    // Values of count locations from first on, in bulk: values[k] is the value of location
    // first + k (its table value, or its moved value when useMoved), removed[k] is 1 when
    // useRemoved and the location is removed, and for every sample never received (its value
    // is then 0). Throws NumberedError 9 for locations outside the data.
    void getLocationValues(long graphNr, long first, long count, bool useRemoved, bool useMoved,
                           double* values, std::uint8_t* removed);

    // Removed and moved points of a sub-graph. Each store outside beginPointEdits and
    // endPointEdits is an edit of its own. A store that fails puts the graph's point files back
    // as they were and throws NumberedError (75 when a file cannot be written).
    void storeRemovedPt(double time, long graphNr, long channel) override;
    void storeMovedPt(long graphNr, long channel, double time, double newValue) override;
    void storeMovedPtAtLocation(long graphNr, long location, double newValue);
    // From the point files, which are the truth where "Removed" or "Moved" says otherwise.
    // graphHasRemovedPts is also true when samples of the set were never received: the
    // calculations then leave out locations as they do removed points.
    bool graphHasRemovedPts(long graphNr) const;
    bool graphHasMovedPts(long graphNr) const;
    long removedPtCount(long graphNr) const;
    long movedPtCount(long graphNr) const;

    // Many point edits of one sub-graph as one step (despike). Begin waits for the set file's
    // lock (FileLock), rereads the graph's point files and remembers them; it throws
    // NumberedError 75, before anything is written, when the set file cannot be written. The
    // stores in between write the point files only. End writes "Removed" and "Moved" once,
    // as the point files count them, and releases the lock; when that write fails it puts
    // the point files back and throws. cancel puts the point files back and releases the lock.
    void beginPointEdits(long graphNr);
    void endPointEdits(long graphNr);
    void cancelPointEdits(long graphNr);

    // Samples never received from the recorder (a download that broke off), as the set file
    // names them: no value, left out of every graph's series (drawn as a gap), calculations,
    // regions and exports. Empty for a whole recording.
    const std::vector<MissingSamples::Run>& notReceived() const { return notReceived_; }
    bool locationNotReceived(long location) const;
    // Samples never received between two locations (inclusive).
    long notReceivedBetween(long first, long last) const;
    // Why this set's figures cannot be taken as they stand, one line each: samples never
    // received, a raw data file shorter than the set file says, calibration values that the
    // recorder or a probe cannot have. Each is shown as a message when the set opens.
    const std::vector<std::string>& dataProblems() const { return dataProblems_; }
    // True when a calibration value or the unit resistance lies outside what the recorder and
    // its probes allow: VODs from the set cannot be trusted.
    bool calibrationImpossible() const { return calibrationImpossible_; }
    // "629146 samples never received", for the graphs' information line; empty for none.
    std::string dataNote() const override;

    // Facts of the open data set.
    const SetFile& setFile() const { return *setFile_; }
    const std::string& setFileName() const { return setFilePath_; }
    int channels() const { return channels_; }
    long pointsPerChannel() const { return pointsPerChannel_; }
    // Time origin and point interval in milliseconds (not rescaled).
    double timeOrigin() const { return t0_; }
    double pointInterval() const { return dt_; }
    bool rawDataOpen() const;
    long graphCount() const;
    // The graph object of a slot, or nullptr for an empty slot or a number outside the table.
    Graph* graph(long graphNr) const;
    GraphBroker& broker() { return *broker_; }
    const std::vector<double>& graphTable(long graphNr) const;
    // The raw samples of the graph's channel for locations first..first+count-1 (low 14 bits).
    void copySamples(long firstLocation, long count, std::uint16_t* out) const;
    void copyGraphSamples(long graphNr, long firstLocation, long count, std::uint16_t* out);

private:
    struct GraphSlot;
    struct PendingEdits;

    void openRawData();
    void readNotReceived(long long words);
    void checkUnitResistance() const;
    void checkCalibration();
    std::string notReceivedProblem() const;
    long addGraphSlot();
    void createChannelGraph(long slot);
    void createSubGraph(int eventNr, int total);
    std::vector<double> shiftedTable(long graphNr, int channel) const;
    void setUpPointObjects(long slot);
    // The set's shared lock for a read of the graph's points, their objects set up afresh first
    // when another process has changed the point files since they were read.
    std::unique_ptr<FileLock> readingPoints(long graphNr);
    GraphSlot& slot(long graphNr);
    const GraphSlot& slot(long graphNr) const;
    const std::string& section(long graphNr) const;
    void locationRange(double startTime, double endTime, long& first, long& last) const;
    void buildSeries(long graphNr, long first, long last, long pointLimit, std::vector<double>& x,
                     std::vector<double>& y, long& count, bool& thinned, double& xmin,
                     double& xmax, double& ymin, double& ymax);
    bool folderSettingsRange(double& start, double& end) const;
    void closeSlot(long graphNr);

    DataSetHost& host_;
    long dataSetNr_ = 0;
    bool silent_ = false;
    std::string openingFailure_;
    bool seriesAtOpening_ = true;
    std::string setFilePath_;
    std::unique_ptr<SetFile> setFile_;
    std::unique_ptr<RawFileSettings> rawSettings_;
    std::unique_ptr<DistanceTable> tables_;
    std::unique_ptr<RawSampleReader> reader_;
    std::unique_ptr<GraphBroker> broker_;
    int channels_ = 0;
    long pointsPerChannel_ = 0;
    double t0_ = 0;
    double dt_ = 1;
    std::string rawFile_;
    std::vector<GraphSlot> slots_;                   // index 0 unused
    std::vector<std::vector<double>> channelTables_; // index 0 unused
    std::unique_ptr<PendingEdits> pendingEdits_;
    bool timeRescaled_ = false;
    double timeMultiplier_ = 1;
    std::string timeUnit_;
    std::vector<MissingSamples::Run> notReceived_;
    std::vector<std::string> dataProblems_;
    bool calibrationImpossible_ = false;
};
