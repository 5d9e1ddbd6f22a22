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
    // with the cause on a second line, and answers false.
    bool bSetupDataAndGraphs(const std::string& setFilePath, long dataSetNr, bool silent);
    // For tools whose commands only read (qn2): openings from then on write nothing to the set
    // file (no "NrAnnotations", no writability probe, no read-only message); edits still write.
    static void SetOpeningWritesNothing(bool writesNothing);
    // Why the last opening failed (empty after one that succeeded).
    static const std::string& sLastOpeningFailure();
    long lDataSetNr() const { return dataSetNr_; }
    // Whether the graphs build their plot series when they open (the default), or only when
    // they are replotted. Set before opening.
    void SetSeriesAtOpening(bool series) { seriesAtOpening_ = series; }
    bool bSeriesAtOpening() const override { return seriesAtOpening_; }
    void CloseAll();
    // Rebuilds the graph's conversion table from the set file (after the unit resistance changed).
    void RedoSettings(long graphNr);
    void GetChannelInfo(long graphNr, bool& rbScopeChannel, long& rlChannelSection) const;
    bool bVODchannel(int) const { return true; }
    long lGetMainWithDefault(const std::string& key, long defaultValue) const;
    // Throws the set file's "String not found" error when the unit is absent.
    void GetCurSetFtorM(bool& rbMetres, bool& rbUnitSet) const override;
    void GetUnitResValuePlm(int channel, double& rdUnitRes, bool& rbMetres, bool& rbUnitSet) const;
    void GetDistanceUnitVOD(std::string& rsUnit, bool& rbFound) const override;
    void DS_GetTv2SerialNr(std::string& rsSerial, bool& rbFound) const;
    bool bTestCurIniFileWriteable();
    std::string sMultiFileGraphPrefix() const override { return {}; }
    std::string sFileNoPathNoExtDotAtEnd() const;
    // "Length unit for unit resistance" + "/s".
    std::string sChannelUnits() const override;
    // "Distance (" + unit + ")"; throws when the unit is absent.
    std::string sQuantityUnitStrPlmVod(int channel) const override;

    // Forwarded to the graph object; a negative or unknown graph number is ignored.
    double dGetGraphValue(long graphNr, long code) const;
    std::string sGetGraphString(long graphNr, long code) const;
    void SendGraphMsg(long graphNr, long code);
    void SetCurGraphStr(long graphNr, long code, const std::string& text);
    void SendVibGraphMsg(long) {}

    // The graph window's requests, relayed to the host.
    void GraphBecameCurrent(long graphNr) override;
    void ExitGraphsToIntro() override;
    void ExitGraphsToOpenSet() override;
    DataSet* dataSet() override { return this; }

    // Graph sections by graph number.
    std::string sGetGraphIniStr(long graphNr, const std::string& key) const;
    std::string sGetGraphIniStrDefault(long graphNr, const std::string& key,
                                       const std::string& defaultText) const override;
    double dGetGraphIniValue(long graphNr, const std::string& key) const override;
    double dGetGraphIniValueDefault(long graphNr, const std::string& key,
                                    double defaultValue) const override;
    long lGetGraphIniVal(long graphNr, const std::string& key) const;
    long lGetGraphIniValDefault(long graphNr, const std::string& key, long defaultValue) const;
    long lGetNextGraphIniLong(long graphNr, const std::string& key) override;
    bool bGetGraphIniBool(long graphNr, const std::string& key) const override;
    void WriteGraphIniStr(long graphNr, const std::string& key, const std::string& text);
    void SaveNewStartEndTimes(long graphNr, double startTime, double endTime) override;
    void SaveNewStartEndYvalues(long graphNr, double minimum, double maximum) override;
    void SetNewAxisLimits(long graphNr, double xmin, double ymin, double xmax, double ymax);
    // Saves the current view of the current graph as a new sub-graph. Throws on failure; keys
    // and files already written stay.
    void SaveGraphAs(long sourceGraphNr, const std::string& title, int type);
    void DeleteGraph(long graphNr) override;
    std::string sGetEventPlotName(long eventNr) const override;
    std::string sTempPlotName() const;
    // Picture name of a graph: root + "_C" + channel + "G" + two-digit graph number + suffix,
    // with the time of day added when that file exists.
    std::string sGraphFileName(long graphNr, const std::string& suffix) const override;
    bool bShowOpenClosedCircuit(long graphNr) const override;

    // Plot series: x and y are resized here (1-based, index 0 unused).
    void SetPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                              long pointLimit, long& rlCount, double& rdXmin, double& rdXmax,
                              double& rdYmin, double& rdYmax) override;
    void SetPlotDataMaxMinTimes(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                long pointLimit, long& rlCount, double startTime, double endTime,
                                bool& rbThinned, double& rdXmin, double& rdXmax, double& rdYmin,
                                double& rdYmax) override;
    // A multiplier of 0 counts as 1.
    void SetNewTimeMultiplier(double multiplier, const std::string& unitName);
    std::string sTimeUnits() const override;
    double dTimeMultiplier() const { return timeRescaled_ ? timeMultiplier_ : 1.0; }

    // Location of a time in the data set's time unit: rounded to the nearest location (halves
    // to even), within 1 .. points per channel - 1.
    long lLocationOfTime(double time) const;
    // Time of a location in the data set's time unit.
    double dTimeOfLocation(long location) const;
    // The graph's value at a location: its table at the sample, or the moved value. Answers
    // false for a removed location.
    // Answers false for a removed location and for a sample never received.
    bool bLocationValue(long graphNr, long location, double& rdValue);
    bool bLocationRemoved(long graphNr, long location);
    // Values of count locations from first on, in bulk: values[k] is the value of location
    // first + k (its table value, or its moved value when useMoved), removed[k] is 1 when
    // useRemoved and the location is removed, and for every sample never received (its value
    // is then 0). Throws NumberedError 9 for locations outside the data.
    void GetLocationValues(long graphNr, long first, long count, bool useRemoved, bool useMoved,
                           double* values, std::uint8_t* removed);

    // Removed and moved points of a sub-graph. Each store outside BeginPointEdits and
    // EndPointEdits is an edit of its own. A store that fails puts the graph's point files back
    // as they were and throws NumberedError (75 when a file cannot be written).
    void StoreRemovedPt(double time, long graphNr, long channel) override;
    void StoreMovedPt(long graphNr, long channel, double time, double newValue) override;
    void StoreMovedPtAtLocation(long graphNr, long location, double newValue);
    // From the point files, which are the truth where "Removed" or "Moved" says otherwise.
    // bGraphHasRemovedPts is also true when samples of the set were never received: the
    // calculations then leave out locations as they do removed points.
    bool bGraphHasRemovedPts(long graphNr) const;
    bool bGraphHasMovedPts(long graphNr) const;
    long lRemovedPtCount(long graphNr) const;
    long lMovedPtCount(long graphNr) const;

    // Many point edits of one sub-graph as one step (despike). Begin waits for the set file's
    // lock (FileLock), rereads the graph's point files and remembers them; it throws
    // NumberedError 75, before anything is written, when the set file cannot be written. The
    // stores in between write the point files only. End writes "Removed" and "Moved" once,
    // as the point files count them, and releases the lock; when that write fails it puts
    // the point files back and throws. Cancel puts the point files back and releases the lock.
    void BeginPointEdits(long graphNr);
    void EndPointEdits(long graphNr);
    void CancelPointEdits(long graphNr);

    // Samples never received from the recorder (a download that broke off), as the set file
    // names them: no value, left out of every graph's series (drawn as a gap), calculations,
    // regions and exports. Empty for a whole recording.
    const std::vector<MissingSamples::Run>& notReceived() const { return notReceived_; }
    bool bLocationNotReceived(long location) const;
    // Samples never received between two locations (inclusive).
    long lNotReceivedBetween(long first, long last) const;
    // Why this set's figures cannot be taken as they stand, one line each: samples never
    // received, a raw data file shorter than the set file says, calibration values that the
    // recorder or a probe cannot have. Each is shown as a message when the set opens.
    const std::vector<std::string>& dataProblems() const { return dataProblems_; }
    // True when a calibration value or the unit resistance lies outside what the recorder and
    // its probes allow: VODs from the set cannot be trusted.
    bool bCalibrationImpossible() const { return calibrationImpossible_; }
    // "629146 samples never received", for the graphs' information line; empty for none.
    std::string dataNote() const override;

    // Facts of the open data set.
    const SetFile& setFile() const { return *setFile_; }
    const std::string& sSetFileName() const { return setFilePath_; }
    int wChannels() const { return channels_; }
    long lPointsPerChannel() const { return pointsPerChannel_; }
    // Time origin and point interval in milliseconds (not rescaled).
    double dTimeOrigin() const { return t0_; }
    double dPointInterval() const { return dt_; }
    bool bRawDataOpen() const;
    long lGraphCount() const;
    // The graph object of a slot, or nullptr for an empty slot or a number outside the table.
    Graph* graph(long graphNr) const;
    GraphBroker& broker() { return *broker_; }
    const std::vector<double>& graphTable(long graphNr) const;
    // The raw samples of the graph's channel for locations first..first+count-1 (low 14 bits).
    void CopySamples(long firstLocation, long count, std::uint16_t* out) const;
    void CopyGraphSamples(long graphNr, long firstLocation, long count, std::uint16_t* out);

private:
    struct GraphSlot;
    struct PendingEdits;

    void openRawData();
    void readNotReceived(long long words);
    void checkUnitResistance() const;
    void checkCalibration();
    std::string sNotReceivedProblem() const;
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
    void locationRange(double startTime, double endTime, long& rlFirst, long& rlLast) const;
    void buildSeries(long graphNr, long first, long last, long pointLimit, std::vector<double>& x,
                     std::vector<double>& y, long& rlCount, bool& rbThinned, double& rdXmin,
                     double& rdXmax, double& rdYmin, double& rdYmax);
    bool folderSettingsRange(double& rdStart, double& rdEnd) const;
    void closeSlot(long graphNr);

    DataSetHost& host_;
    long dataSetNr_ = 0;
    bool silent_ = false;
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
