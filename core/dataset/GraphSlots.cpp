/*
 * Keeps a data set's graphs in a vector indexed by graph number, with slot 0 unused, so count() is
 * size minus one. add() makes the graph object on a new host window and registers it with the
 * shared broker. The create methods then fill in the slot's section, channel and points, give it a
 * table and set it up. A sub-graph's table is a copy of its channel graph's table, shifted by keys
 * in its section. A pending plot file is set on the host before add() and cleared afterwards.
 */
#include "core/dataset/GraphSlots.h"

#include "core/base/ErrorSource.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/SetFile.h"
#include "core/base/UserInteraction.h"
#include "core/conversion/DistanceTable.h"
#include "core/dataset/DataSetHost.h"
#include "core/dataset/GraphSlot.h"

GraphSlots::GraphSlots(GraphDataSource& source, DataSetHost& host, SetFile& setFile,
                       const DistanceTable& tables)
    : source_(source), host_(host), setFile_(setFile), tables_(tables) {
    // The placeholder at index 0 lets graph numbers index the vector directly.
    slots_.resize(1);
}

GraphSlots::~GraphSlots() = default;

void GraphSlots::makeChannelTables(int channels) {
    // Index 0 is unused, so 2 channels give a size of 3. The value count from the conversion is
    // discarded.
    channelTables_.assign(static_cast<std::size_t>(channels) + 1, {});
    for (int c = 1; c <= channels; ++c) {
        long nrValues = 0;
        tables_.makeDistanceTable(c, channelTables_[static_cast<std::size_t>(c)], nrValues);
    }
}

long GraphSlots::add() {
    slots_.emplace_back();
    const long g = static_cast<long>(slots_.size()) - 1;
    GraphSlot& s = slots_.back();
    // The host creates the window here, so any plot file that should be restored must be pending
    // before add() is called.
    s.graph = std::make_unique<Graph>(source_, host_.createGraphWindow());
    s.graph->setGraphAndDataSetNr(g, dataSetNr_);
    s.graph->setGraphBroker(&broker_);
    // Numbers only grow, so the broker's maximum is the newest slot.
    broker_.setMaxGraphNr(g);
    return g;
}

void GraphSlots::createChannelGraph() {
    const long g = add();
    host_.setPlotFileToLoad("");
    GraphSlot& s = slot(g);
    s.section = SetFile::channelSection(1);
    s.isEvent = false;
    s.channel = 1;
    if (!services().openingWritesNothing) {
        setFile_.writeStrInCurSet(s.section, "NrAnnotations", "0");
    }
    long nrValues = 0;
    tables_.makeDistanceTable(1, s.table, nrValues);
    // A new table makes any thinning order built for the old one stale.
    s.wordOrderReady = false;
    s.graph->setAsEvent(false);
    s.graph->setChannelNr(1);
    s.graph->setUp(setFile_.setFileName());
}

void GraphSlots::createSubGraph(int n, int total, int channels) {
    // For example, sub-graph 3 with 1 channel and 5 graphs in total shows "Graph 4 of 5".
    userInteraction().setBottomMessage("Graph " + std::to_string(n + channels) + " of " +
                                       std::to_string(total));
    userInteraction().processEvents();
    // Event numbers above the last have no point files, so they can never be set up.
    if (n > LastSubGraph) {
        return;
    }
    const std::string section = SetFile::eventSection(n);
    if (setFile_.isSettingTrue(section, "Graph Deleted")) {
        return;
    }
    long g = 0;
    int channel = 1;
    // g stays 0 until add() succeeds, so the handler closes only a slot that was actually added.
    // Only FileAccess errors are shown to the user; other errors drop the sub-graph silently. The
    // pending plot file is cleared on every path.
    try {
        channel = static_cast<int>(setFile_.eventLongWithDefault(n, "EventChannelNr", 1));
        host_.setPlotFileToLoad(setFile_.plotFileName(n));
        g = add();
        GraphSlot& s = slot(g);
        s.section = section;
        s.eventNr = n;
        s.channel = channel;
        s.isEvent = true;
        s.points.setUp(setFile_, s.eventNr);
        s.graph->setAsEvent(true);
        s.graph->setEventNr(n);
        s.graph->setChannelNr(channel);
    } catch (const std::exception& e) {
        if (g > 0) {
            close(g);
        }
        host_.setPlotFileToLoad("");
        if (const auto* numbered = dynamic_cast<const NumberedError*>(&e);
            numbered && numbered->is(ErrorNumber::FileAccess)) {
            Messages::showMessage("Sub-graph " + std::to_string(n) + " is left out:[nl]" +
                                  e.what());
        }
        return;
    }
    // A table or setup failure closes the graph but keeps its slot, so later graph numbers stay in
    // step.
    try {
        setTable(g, shiftedTable(g, channel));
        slot(g).graph->setUp(setFile_.setFileName());
    } catch (const std::exception&) {
        close(g);
    }
    host_.setPlotFileToLoad("");
}

void GraphSlots::setTable(long graphNr, std::vector<double> table) {
    GraphSlot& s = slot(graphNr);
    s.table = std::move(table);
    s.wordOrderReady = false;
}

// For a sub-graph, shiftedTable copies the channel graph's slot table, not the fresh one built
// here. The channel graph must therefore be redone before its sub-graphs.
void GraphSlots::redoTable(long graphNr) {
    GraphSlot& s = slot(graphNr);
    long nrValues = 0;
    std::vector<double> fresh;
    tables_.makeDistanceTable(s.channel, fresh, nrValues);
    if (s.channel >= 1 && s.channel < static_cast<int>(channelTables_.size())) {
        channelTables_[static_cast<std::size_t>(s.channel)] = fresh;
    }
    s.table = s.isEvent ? shiftedTable(graphNr, s.channel) : fresh;
    s.wordOrderReady = false;
}

// The channel number is also the channel graph's number, so that slot must be open and must not be
// a sub-graph. Example: table {5, 10} with MoveGraphY -7 gives {0, 3}. A missing shift or a shift
// of 0 returns an unchanged copy.
std::vector<double> GraphSlots::shiftedTable(long graphNr, int channel) const {
    if (channel < 1 || channel >= static_cast<long>(slots_.size()) ||
        !slots_[static_cast<std::size_t>(channel)].graph ||
        slots_[static_cast<std::size_t>(channel)].isEvent) {
        throw NumberedError(ErrorNumber::LookupTableNotCreated, ErrorSource::SetFile,
                            "Cannot create lookup table for channel " + std::to_string(channel));
    }
    std::vector<double> table = slots_[static_cast<std::size_t>(channel)].table;
    const std::string& sec = slot(graphNr).section;
    if (setFile_.isSettingTrue(sec, "MoveGraph")) {
        double shift = 0;
        bool found = false;
        setFile_.getSetDoubleCheckFound(sec, "MoveGraphY", shift, found);
        if (found && shift != 0) {
            for (double& v : table) {
                v += shift;
                if (v < 0) {
                    v = 0;
                }
            }
        }
    }
    return table;
}

GraphSlot& GraphSlots::slot(long graphNr) {
    if (graphNr < 1 || graphNr >= static_cast<long>(slots_.size())) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "No graph " + std::to_string(graphNr));
    }
    return slots_[static_cast<std::size_t>(graphNr)];
}

const GraphSlot& GraphSlots::slot(long graphNr) const {
    // Shares the mutable version's range check and its exception.
    return const_cast<GraphSlots*>(this)->slot(graphNr);
}

long GraphSlots::count() const {
    return static_cast<long>(slots_.size()) - 1;
}

// Unlike slot(), this returns null instead of throwing.
Graph* GraphSlots::graph(long graphNr) const {
    if (graphNr < 1 || graphNr >= static_cast<long>(slots_.size())) {
        return nullptr;
    }
    return slots_[static_cast<std::size_t>(graphNr)].graph.get();
}

void GraphSlots::sendMsg(long graphNr, long code) {
    if (Graph* g = graph(graphNr)) {
        g->processGraphMsg(code);
        // Events are processed after each message so the window can redraw before the next call.
        userInteraction().processEvents();
    }
}

// The slot is kept with a null graph, so a second close does nothing.
void GraphSlots::close(long graphNr) {
    GraphSlot& s = slot(graphNr);
    if (s.graph) {
        s.graph->closeGraph();
        s.graph.reset();
    }
}

void GraphSlots::closeAll() {
    // The loop starts at 1 because slot 0 holds no graph.
    for (std::size_t g = 1; g < slots_.size(); ++g) {
        try {
            close(static_cast<long>(g));
        } catch (const std::exception&) {
            // Closing goes on whatever one graph does.
        }
    }
}
