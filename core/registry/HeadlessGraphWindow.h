#pragma once

#include "core/graph/GraphWindowInterface.h"

#include <string>
#include <vector>

// A graph window without a screen: it keeps what a window shows (point count, ranges, titles,
// captions) so that the command-line tool and tests can open data sets and ask for the current
// view. The series themselves stay with the graph object; zoom and annotations are not kept.
class HeadlessGraphWindow : public GraphWindowInterface {
public:
    // plotFileToLoad: the plot file to restore the chart from, read at load (empty for none;
    // must outlive the window).
    explicit HeadlessGraphWindow(const std::string& plotFileToLoad)
        : plotFileToLoad_(plotFileToLoad) {}

    void setParentObject(Graph* graph) override { graph_ = graph; }
    void initGraph(Graph* graph, long dataSetNr, long graphNr) override;
    void load() override;
    void setCaption(const std::string& caption) override { caption_ = caption; }
    void setCurRootCaption(const std::string& caption) override;
    void setCurrentFileInfo(const std::string& info) override { fileInfo_ = info; }
    void setData(const std::vector<double>& x, const std::vector<double>& y, long n, double xmin,
                 double xmax, double ymin, double ymax) override;
    void reSetData(const std::vector<double>& x, const std::vector<double>& y, long n,
                   bool refresh) override;
    void resetAxisLimits(double xmin, double ymin, double xmax, double ymax) override;
    void setYaxis() override;
    void processMsg(long code) override { lastMsg_ = code; }
    double chartValue(long code) override;
    std::string chartString(long code) override;
    void setChartString(long code, const std::string& text) override;
    void exitClose() override { closed_ = true; }

    Graph* graph() const { return graph_; }
    long dataSetNr() const { return dataSetNr_; }
    long graphNr() const { return graphNr_; }
    bool initialised() const { return initialised_; }
    bool loaded() const { return loaded_; }
    bool loadedFromPlotFile() const { return loadedFromPlotFile_; }
    const std::string& plotFileLoaded() const { return plotFile_; }
    const std::string& caption() const { return caption_; }
    const std::string& rootCaption() const { return rootCaption_; }
    const std::string& fileInfo() const { return fileInfo_; }
    long pointCount() const { return n_; }
    // The range on screen after the first display's padding.
    double xMin() const { return xmin_; }
    double xMax() const { return xmax_; }
    double yMin() const { return ymin_; }
    double yMax() const { return ymax_; }
    // The data range handed to the first display, before padding.
    double dataXMin() const { return dataXmin_; }
    double dataXMax() const { return dataXmax_; }
    long lastMsg() const { return lastMsg_; }
    bool closed() const { return closed_; }
    int resetDataCalls() const { return resetDataCalls_; }

protected:
    const std::string& plotFileToLoad_;
    Graph* graph_ = nullptr;
    long dataSetNr_ = 0;
    long graphNr_ = 0;
    bool initialised_ = false;
    bool loaded_ = false;
    bool loadedFromPlotFile_ = false;
    std::string plotFile_;
    std::string caption_, rootCaption_, fileInfo_;
    std::string titles_[4]; // main title, subtitle, X axis title, Y axis title
    long n_ = 0;
    double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
    double dataXmin_ = 0, dataXmax_ = 0;
    long lastMsg_ = 0;
    bool closed_ = false;
    int resetDataCalls_ = 0;
};
