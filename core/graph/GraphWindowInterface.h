#pragma once

#include "core/graph/GraphEdit.h"

#include <string>
#include <vector>

class Graph;

// What a graph object needs of its window. The Qt graph window implements it; the headless
// window serves the command-line tool; tests record the calls. Series are 1-based: index 0 of
// the X and Y vectors is unused, and n points follow it.
class GraphWindowInterface {
public:
    virtual ~GraphWindowInterface() = default;

    virtual void setParentObject(Graph* graph) = 0;
    virtual void initGraph(Graph* graph, long dataSetNr, long graphNr) = 0;
    // Creates the window's contents; a window made while a plot file is to be loaded restores
    // the chart state saved in it.
    virtual void load() = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setCurRootCaption(const std::string& caption) = 0;
    virtual void setCurrentFileInfo(const std::string& info) = 0;
    // First display of a series (times in the data set's time unit, values in distance units).
    virtual void setData(const std::vector<double>& x, const std::vector<double>& y, long n,
                         double xmin, double xmax, double ymin, double ymax) = 0;
    virtual void reSetData(const std::vector<double>& x, const std::vector<double>& y, long n,
                           bool refresh) = 0;
    virtual void resetAxisLimits(double xmin, double ymin, double xmax, double ymax) = 0;
    virtual void setYaxis() = 0;
    virtual void processMsg(long code) = 0;
    // The current range (GraphValue::XMin..YMax) and the titles (GraphString::MainTitle..).
    virtual double chartValue(long code) = 0;
    virtual std::string chartString(long code) = 0;
    // Sets a title: GraphString::MainTitle, SubTitle, XAxisTitle or YAxisTitle.
    virtual void setChartString(long code, const std::string& text) = 0;
    // Annotation and title edits from the edit dialog.
    virtual void processEdit(const GraphEdit& /*edit*/) {}
    virtual void processEditTitle(const TitleEdit& /*edit*/) {}
    // Closing by the program: the window unloads whatever its kind.
    virtual void exitClose() = 0;
};
