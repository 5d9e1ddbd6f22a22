#pragma once

#include "core/graph/GraphWindowInterface.h"
#include "core/graphwindow/GraphWindowState.h"
#include "core/graphwindow/GraphWindowView.h"

#include <string>

// The graph's life in files and on paper: the chart state kept in its plot file, save As a
// sub-graph, rename, delete, the close rules, printing and pictures.
class GraphFileCommands {
public:
    enum class PictureTarget { Clipboard, File };

    // window: the graph window whose caption a rename sets.
    GraphFileCommands(GraphWindowState& state, GraphWindowInterface& window)
        : state_(state), window_(window) {}

    // The chart state of the plot file the registry names to load, else the default titles.
    void loadChartState();
    // Closing by the program: the window unloads whatever its kind.
    void exitClose();
    // Answers whether the window may close: sub-graphs keep their chart state and close,
    // channel graphs close only when the program closes them.
    bool queryClose();
    void saveAs();
    void saveCurrentStartEndTimes();
    void rename();
    void deleteThisGraph();
    void print();
    // 0 off, 1 landscape, 2 portrait.
    void setPrintPreviewMode(int preview);
    void copyGraph();
    void picture(PictureTarget target, GraphWindowView::ImageKind kind);

    bool loadedFromPlotFile() const { return loadedFromPlotFile_; }
    bool unloaded() const { return unloaded_; }
    int printPreview() const { return printPreview_; }

private:
    bool savePlotFile(const std::string& path);
    void copyPicture(GraphWindowView::ImageKind kind);
    void savePicture(GraphWindowView::ImageKind kind);

    GraphWindowState& state_;
    GraphWindowInterface& window_;
    bool closingByProgram_ = false;
    bool noSaveOnUnload_ = false;
    bool unloaded_ = false;
    bool loadedFromPlotFile_ = false;
    int printPreview_ = 0;
};
