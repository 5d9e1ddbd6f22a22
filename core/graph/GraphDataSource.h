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
    virtual std::string getGraphIniStrDefault(long graphNr, const std::string& key,
                                               const std::string& defaultText) const = 0;
    // Throws NumberedError when the key is absent or not a number.
    virtual double getGraphIniValue(long graphNr, const std::string& key) const = 0;
    virtual double getGraphIniValueDefault(long graphNr, const std::string& key,
                                            double defaultValue) const = 0;
    virtual bool getGraphIniBool(long graphNr, const std::string& key) const = 0;
    // Reads, increments and stores the key; answers the stored value.
    virtual long getNextGraphIniLong(long graphNr, const std::string& key) = 0;
    virtual void saveNewStartEndTimes(long graphNr, double startTime, double endTime) = 0;
    virtual void saveNewStartEndYvalues(long graphNr, double minimum, double maximum) = 0;
    virtual bool showOpenClosedCircuit(long graphNr) const = 0;
    // Whether graphs build their plot series when they open, or at their first replot.
    virtual bool seriesAtOpening() const { return true; }
    // What the graphs' information line adds about data the set lacks; empty for nothing.
    virtual std::string dataNote() const { return {}; }

    // Units and file names of the data set.
    virtual void curSetFeetOrMetres(bool& metres, bool& unitSet) const = 0;
    virtual void distanceUnitVod(std::string& unit, bool& found) const = 0;
    virtual std::string channelUnits() const = 0;
    virtual std::string quantityUnitStrPlmVod(int channel) const = 0;
    virtual std::string timeUnits() const = 0;
    virtual std::string multiFileGraphPrefix() const = 0;
    virtual std::string getEventPlotName(long eventNr) const = 0;
    virtual std::string graphFileName(long graphNr, const std::string& suffix) const = 0;

    // Plot series, 1-based (index 0 unused); x and y are resized by the source.
    virtual void setPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                      long pointLimit, long& count, double& xmin,
                                      double& xmax, double& ymin, double& ymax) = 0;
    virtual void setPlotDataMaxMinTimes(long graphNr, std::vector<double>& x,
                                        std::vector<double>& y, long pointLimit, long& count,
                                        double startTime, double endTime, bool& thinned,
                                        double& xmin, double& xmax, double& ymin,
                                        double& ymax) = 0;

    // Point corrections and deletion of a sub-graph; throw NumberedError on failure.
    virtual void storeRemovedPt(double time, long graphNr, long channel) = 0;
    virtual void storeMovedPt(long graphNr, long channel, double time, double newValue) = 0;
    virtual void deleteGraph(long graphNr) = 0;

    // Requests of the graph's window that reach beyond the data set; the owner relays them to
    // the program. exitGraphs* may destroy the data set and the graph before they return.
    virtual void graphBecameCurrent(long graphNr) = 0;
    virtual void exitGraphsToIntro() = 0;
    virtual void exitGraphsToOpenSet() = 0;

    // The data set itself, for the windows and calculations above the graph core; a fake
    // source answers nullptr.
    virtual DataSet* dataSet() = 0;
};
