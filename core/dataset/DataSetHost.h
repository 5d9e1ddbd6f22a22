#pragma once

#include "core/graph/GraphWindowInterface.h"

#include <memory>
#include <string>

// What a data set asks of the program around it: windows for its graphs, the registry's current
// graph, and the tool windows. Handed to the data set when it is created; the registry of open
// data sets implements it over the program's graph shell.
class DataSetHost {
public:
    virtual ~DataSetHost() = default;

    // A new, not yet shown graph window. A window created while a plot file is set to load
    // restores the chart state saved in that file.
    virtual std::unique_ptr<GraphWindowInterface> createGraphWindow() = 0;
    // The plot file the next graph window loads; empty for none.
    virtual void setPlotFileToLoad(const std::string& plotFile) = 0;
    virtual void setCurGraph(long dataSetNr, long graphNr) = 0;
    // Sends the focus message to the current graph's window.
    virtual void focusCurGraph() = 0;
    virtual void arrangeIcons() = 0;
    virtual void showToolPalette(bool visible) = 0;
    virtual void showIntroBox() = 0;
    virtual void closePointsBoxIfOpen() = 0;
    // close every data set (this one included) and show the intro box or the open-set dialog.
    virtual void exitGraphsToIntro() = 0;
    virtual void exitGraphsToOpenSet() = 0;
};
