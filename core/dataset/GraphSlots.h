#pragma once

#include "core/graph/GraphBroker.h"

#include <string>
#include <vector>

class DataSetHost;
class Graph;
struct GraphSlot;
class DistanceTable;
class GraphDataSource;
class SetFile;

// The graphs of a data set by number (1-based: the channel graphs, then the sub-graphs), their
// creation with their tables, and their closing. The source, host, set file and tables are the
// data set's and must outlive the slots.
class GraphSlots {
public:
    // Sub-graphs are numbered up to this: higher numbers have no point files.
    static constexpr long LastSubGraph = 300;

    GraphSlots(GraphDataSource& source, DataSetHost& host, SetFile& setFile,
               const DistanceTable& tables);
    ~GraphSlots();
    GraphSlots(const GraphSlots&) = delete;
    GraphSlots& operator=(const GraphSlots&) = delete;

    void setDataSetNr(long dataSetNr) { dataSetNr_ = dataSetNr; }
    long dataSetNr() const { return dataSetNr_; }

    // Builds every channel's table; throws what the conversion throws.
    void makeChannelTables(int channels);
    // Adds the channel graph (channel 1) with its table and sets it up.
    void createChannelGraph();
    // Adds sub-graph n of total graphs, unless it is deleted or numbered above LastSubGraph.
    // A sub-graph that cannot be set up is left out (said to the user when its point files
    // cannot be used).
    void createSubGraph(int n, int total, int channels);
    // A new empty slot with its graph object; answers its number.
    long add();
    // A new table for the slot, its thinning order made afresh.
    void setTable(long graphNr, std::vector<double> table);
    // Rebuilds the graph's table from the set file (after the unit resistance changed).
    void redoTable(long graphNr);
    // The channel graph's table, shifted by the section's "MoveGraphY" when "MoveGraph" is set
    // (no value below 0). Throws NumberedError (LookupTableNotCreated) without a channel graph.
    std::vector<double> shiftedTable(long graphNr, int channel) const;

    // Throws NumberedError (SubscriptOutOfRange) for a number outside the table.
    GraphSlot& slot(long graphNr);
    const GraphSlot& slot(long graphNr) const;
    // Null for an empty slot or a number outside the table.
    Graph* graph(long graphNr) const;
    long count() const;
    GraphBroker& broker() { return broker_; }

    // Sends a message to the graph; an unknown graph number is ignored.
    void sendMsg(long graphNr, long code);
    void close(long graphNr);
    // Closes every graph; closing goes on whatever one graph does.
    void closeAll();

private:
    GraphDataSource& source_;
    DataSetHost& host_;
    SetFile& setFile_;
    const DistanceTable& tables_;
    long dataSetNr_ = 0;
    GraphBroker broker_;
    std::vector<GraphSlot> slots_;                   // index 0 unused
    std::vector<std::vector<double>> channelTables_; // index 0 unused
};
