#pragma once

#include "core/dataset/SubGraphPoints.h"
#include "core/graph/Graph.h"
#include "core/graph/SeriesThinning.h"

#include <memory>
#include <string>
#include <vector>

// One graph of a data set: its graph object (null once closed), its conversion table, its
// set-file section and, for a sub-graph, its points.
struct GraphSlot {
    std::unique_ptr<Graph> graph;
    std::vector<double> table;
    // The table's word order for thinning, made on first use; cleared with every new table.
    SeriesThinning::WordTable wordOrder;
    bool wordOrderReady = false;
    std::string section;
    SubGraphPoints points;
    long eventNr = 0;
    int channel = 1;
    bool isEvent = false;
};
