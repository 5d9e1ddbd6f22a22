#pragma once

#include "core/graph/Graph.h"
#include "core/graph/GraphView.h"
#include "core/graphwindow/GraphWindowView.h"
#include "core/registry/ChartState.h"

#include <string>

// What the parts of a graph window share: its screen, its graph and the chart state the plot
// file keeps (titles, annotations and the range shown, in the data set's time unit and distance
// units).
struct GraphWindowState {
    explicit GraphWindowState(GraphWindowView& screen) : view(screen) {}

    bool hasDataSet() const { return graph && graph->dataset(); }
    bool isSubGraph() const { return graph && graph->isEventGraph(); }
    GraphView::Range range() const { return {chart.xmin, chart.xmax, chart.ymin, chart.ymax}; }
    void makeCurrent() const {
        if (graph) {
            graph->setAsCurGraph(caption);
        }
    }

    GraphWindowView& view;
    Graph* graph = nullptr; // owned by its data set; null until the graph object sets it
    long graphNr = 0, dataSetNr = 0;
    std::string caption;
    ChartState chart;
};
