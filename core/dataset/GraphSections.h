#pragma once

#include <string>

class GraphSlots;
class SetFile;

// The set file's section of each graph ([Channel1], [EventN]) read and written by graph
// number, and what a graph's section decides: axis limits, a new sub-graph saved from a view,
// a deleted sub-graph, the names of its picture and plot files. The set file and the slots are
// the data set's and must outlive this.
class GraphSections {
public:
    GraphSections(SetFile& setFile, GraphSlots& slots);

    // Reads throw the set file's NumberedError for a missing key or a bad number, and
    // NumberedError (SubscriptOutOfRange) for an unknown graph.
    std::string getGraphIniStr(long graphNr, const std::string& key) const;
    std::string getGraphIniStrDefault(long graphNr, const std::string& key,
                                      const std::string& defaultText) const;
    double getGraphIniValue(long graphNr, const std::string& key) const;
    double getGraphIniValueDefault(long graphNr, const std::string& key, double defaultValue) const;
    long getGraphIniVal(long graphNr, const std::string& key) const;
    long getGraphIniValDefault(long graphNr, const std::string& key, long defaultValue) const;
    long getNextGraphIniLong(long graphNr, const std::string& key);
    bool getGraphIniBool(long graphNr, const std::string& key) const;
    void writeGraphIniStr(long graphNr, const std::string& key, const std::string& text);
    // Times in the data set's time unit.
    void saveNewStartEndTimes(long graphNr, double startTime, double endTime);
    void saveNewStartEndYvalues(long graphNr, double minimum, double maximum);
    void setNewAxisLimits(long graphNr, double xmin, double ymin, double xmax, double ymax);
    // Whether two different values written to the channel graph's section read back.
    bool setFileWritable();

    // Saves the current view of a graph as a new sub-graph with the source's points. Throws on
    // failure; keys and files already written stay.
    void saveGraphAs(long sourceGraphNr, const std::string& title);
    // Marks a sub-graph deleted and removes its point and plot files; a channel graph stays.
    void deleteGraph(long graphNr);
    std::string eventPlotName(long eventNr) const;
    std::string tempPlotName() const;
    // root + "_C" + channel + "G" + two-digit graph number + suffix, with the time of day added
    // when that file exists.
    std::string graphFileName(long graphNr, const std::string& suffix) const;
    bool showOpenClosedCircuit(long graphNr) const;

private:
    const std::string& section(long graphNr) const;
    void copyPointsOf(long sourceEventNr, long graphNr);

    SetFile& setFile_;
    GraphSlots& slots_;
};
