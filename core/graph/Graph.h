#pragma once

#include "core/graph/GraphDataSource.h"
#include "core/graph/GraphWindowInterface.h"

#include <memory>
#include <string>
#include <vector>

class DataSet;
class GraphBroker;

// One graph of an open data set: the channel graph (graph 1) or a sub-graph. It keeps the
// plotted series that its window shows (1-based; times in the data set's time unit, values in
// distance units, -9999.19 for a removed point), forwards display commands to its window and
// analysis and storage requests to its data source. Owns its window; the source outlives it.
class Graph {
public:
    static constexpr double RemovedMarker = -9999.19;
    static constexpr long ChannelGraphPointLimit = 130384;
    static constexpr long SubGraphPointLimit = 65192;
    // The largest count that is never thinned further on zooming in.
    static constexpr long UnthinnedCountLimit = 32596;

    // The window (not yet shown) may be null, for a graph that is never displayed.
    Graph(GraphDataSource& source, std::unique_ptr<GraphWindowInterface> window);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Set-up, called by the data set in this order.
    void setGraphAndDataSetNr(long graphNr, long dataSetNr);
    void setGraphBroker(GraphBroker* broker);
    void setAsDeleted() { deleted_ = true; }
    void setAsEvent(bool isEvent) { isEvent_ = isEvent; }
    void setEventNr(long eventNr) { eventNr_ = eventNr; }
    void setChannelNr(long channelNr) { channelNr_ = channelNr; }
    // Fills the series from the source and shows them in the window. Throws NumberedError when
    // the graph's settings cannot be read.
    void setUp(const std::string& setFileName);

    long graphNr() const { return graphNr_; }
    long dataSetNr() const { return dataSetNr_; }
    long channelNr1to5() const { return channelNr_; }
    long eventNr() const { return eventNr_; }
    bool isEventGraph() const { return isEvent_; }
    bool isVodGraph() const { return true; }
    bool deleted() const { return deleted_; }
    bool closedByUser() const { return closedByUser_; }
    // The owning data set, or nullptr for a source that is not one.
    DataSet* dataset() const { return data_->dataSet(); }
    GraphWindowInterface* window() const { return window_.get(); }
    // The information text shown with the window's "Current Graph Information" item.
    const std::string& currentFileInfo() const { return fileInfo_; }

    // Next annotation number from the graph's "NrAnnotations", which advances on every call.
    long nextAnnotationNr();
    // The current range (GraphValue::XMin..YMax) or the channel; anything else 0.
    double graphValue(long code);
    // Main title, subtitle, X axis title (from the window) or Y units; anything else empty.
    std::string getGraphString(long code);
    // Sets the main title, subtitle, X axis title or Y axis title; other codes do nothing.
    void setGraphString(long code, const std::string& text);
    std::string vodUnits();
    std::string yUnits();
    std::string quantityUnitText();
    std::string curTimeUnits();
    std::string prefix();
    std::string plotFile();
    std::string getJpgFileName();
    std::string getBmpFileName();
    std::string getMetaFileName();

    // Refills the series for a time range when the cached series cannot show it (see the
    // replot rule in the implementation) and hands them to the window.
    void resetPlotPtsChannel(double startTime, double stopTime, bool forceReplot,
                             bool refreshGraph);
    // Plotted points by 1-based index. Throws NumberedError 9 for an index outside the series.
    void get1Pt(long index, double& x, double& y) const;
    void get2Pts(long index1, long index2, double& x1, double& y1, double& x2,
                 double& y2) const;
    void removePt(double x, long index);
    void movePt(double x, double yNew, long index);
    void setAxisLimits(double xmin, double ymin, double xmax, double ymax);
    void saveStartEndTimes(double startTime, double endTime, double startY, double endY);

    const std::vector<double>& X() const { return x_; }
    const std::vector<double>& Y() const { return y_; }
    long plotCount() const { return cache_.count; }
    bool plotThinned() const { return cache_.skipped; }

    // Window control.
    void processGraphMsg(long code);
    void setAsCurGraph(const std::string& title);
    void closeGraph();
    void setClosedByUser() { closedByUser_ = true; }
    void deleteCurGraph();
    void processEdit(const GraphEdit& edit);
    void processEditTitle(const TitleEdit& edit);
    void exitGraphs();
    void analyzeFile();
    // The window's request to export all channels.
    void exportAllChannelAscii(bool& exported);

private:
    struct PlotCache {
        long count = 0;
        double start = 0;
        double stop = 0;
        bool valid = false;
        bool skipped = false;
    };

    void setupChannelGraph();
    void setupSubGraph();
    void checkIndex(long index) const;

    std::unique_ptr<GraphWindowInterface> window_;
    GraphBroker* broker_ = nullptr;
    long graphNr_ = 0;
    long dataSetNr_ = 0;
    long channelNr_ = 1;
    long eventNr_ = 0;
    bool closedByUser_ = false;
    bool isEvent_ = false;
    bool deleted_ = false;
    std::vector<double> x_, y_;
    GraphDataSource* data_;
    PlotCache cache_;
    std::string fileInfo_;
    // The last annotation number handed out: numbers keep advancing when the set file cannot
    // be written.
    long lastAnnotationNr_ = 0;
};
