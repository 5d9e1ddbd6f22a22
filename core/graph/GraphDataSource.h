#pragma once

#include <string>
#include <vector>

class DataSet;

// What a graph object asks of the data set that owns it. The graph core declares it so that it
// never reaches up into the data set; DataSet implements it, and tests fake it. Graph numbers
// are the data set's slots (1 the channel graph); times are in the data set's time unit.
class GraphDataSource {
public:
    virtual ~GraphDataSource() = default;

    // The graph's section of the set file.
    virtual std::string sGetGraphIniStrDefault(long graphNr, const std::string& key,
                                               const std::string& defaultText) const = 0;
    // Throws NumberedError when the key is absent or not a number.
    virtual double dGetGraphIniValue(long graphNr, const std::string& key) const = 0;
    virtual double dGetGraphIniValueDefault(long graphNr, const std::string& key,
                                            double defaultValue) const = 0;
    virtual bool bGetGraphIniBool(long graphNr, const std::string& key) const = 0;
    // Reads, increments and stores the key; answers the stored value.
    virtual long lGetNextGraphIniLong(long graphNr, const std::string& key) = 0;
    virtual void SaveNewStartEndTimes(long graphNr, double startTime, double endTime) = 0;
    virtual void SaveNewStartEndYvalues(long graphNr, double minimum, double maximum) = 0;
    virtual bool bShowOpenClosedCircuit(long graphNr) const = 0;
    // Whether graphs build their plot series when they open, or at their first replot.
    virtual bool bSeriesAtOpening() const { return true; }
    // What the graphs' information line adds about data the set lacks; empty for nothing.
    virtual std::string dataNote() const { return {}; }

    // Units and file names of the data set.
    virtual void GetCurSetFtorM(bool& rbMetres, bool& rbUnitSet) const = 0;
    virtual void GetDistanceUnitVOD(std::string& rsUnit, bool& rbFound) const = 0;
    virtual std::string sChannelUnits() const = 0;
    virtual std::string sQuantityUnitStrPlmVod(int channel) const = 0;
    virtual std::string sTimeUnits() const = 0;
    virtual std::string sMultiFileGraphPrefix() const = 0;
    virtual std::string sGetEventPlotName(long eventNr) const = 0;
    virtual std::string sGraphFileName(long graphNr, const std::string& suffix) const = 0;

    // Plot series, 1-based (index 0 unused); x and y are resized by the source.
    virtual void SetPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                      long pointLimit, long& rlCount, double& rdXmin,
                                      double& rdXmax, double& rdYmin, double& rdYmax) = 0;
    virtual void SetPlotDataMaxMinTimes(long graphNr, std::vector<double>& x,
                                        std::vector<double>& y, long pointLimit, long& rlCount,
                                        double startTime, double endTime, bool& rbThinned,
                                        double& rdXmin, double& rdXmax, double& rdYmin,
                                        double& rdYmax) = 0;

    // Point corrections and deletion of a sub-graph; throw NumberedError on failure.
    virtual void StoreRemovedPt(double time, long graphNr, long channel) = 0;
    virtual void StoreMovedPt(long graphNr, long channel, double time, double newValue) = 0;
    virtual void DeleteGraph(long graphNr) = 0;

    // Requests of the graph's window that reach beyond the data set; the owner relays them to
    // the program. ExitGraphs* may destroy the data set and the graph before they return.
    virtual void GraphBecameCurrent(long graphNr) = 0;
    virtual void ExitGraphsToIntro() = 0;
    virtual void ExitGraphsToOpenSet() = 0;

    // The data set itself, for the windows and calculations above the graph core; a fake
    // source answers nullptr.
    virtual DataSet* dataSet() = 0;
};
