#pragma once

#include "core/graph/GraphEdit.h"
#include "core/graph/GraphWindowInterface.h"

#include <memory>
#include <string>

// The program's windows around the graphs: the graph windows' factory, the tool palette, the
// points box, the axis dialog, the intro box and the open-set dialog. The windowed program
// installs a Qt implementation; without one, graphs get headless windows and the rest does
// nothing.
class GraphShell {
public:
    virtual ~GraphShell() = default;

    virtual std::unique_ptr<GraphWindowInterface> createGraphWindow() = 0;
    virtual void showToolPalette(bool visible) = 0;
    // Presses a tool of the palette by its key ("NormalMouse", "ZoomGraph", ...) without
    // sending anything to the graph.
    virtual void pressTool(const std::string& toolKey) = 0;
    // Arranges the minimized windows of the main window.
    virtual void arrangeIcons() = 0;
    virtual void showIntroBox() = 0;
    virtual void showOpenSetDialog() = 0;
    virtual void openPointsBox() = 0;
    virtual void closePointsBox() = 0;
    virtual void openAxisDialog(double xmin, double ymin, double xmax, double ymax) = 0;
    virtual void closeAxisDialog() = 0;
    // The picked-point store: cleared, or told which graph is current.
    virtual void clearPickedPoints() = 0;
    virtual void setPickedPointsGraph(long dataSetNr, long graphNr) = 0;
    // The points box shows the current graph's clicked point from the store.
    virtual void showClickedPoint() {}
    // The annotation edit dialog for one edit; xpos, ypos: the pointer in the graph window
    // (pixels). Modal: answers once the dialog is closed.
    virtual void openGraphEditDialog(int /*kind*/, long /*annotNr*/, const std::string& /*text*/,
                                     long /*colour*/, int /*code*/, long /*xpos*/, long /*ypos*/) {}
    virtual void openTitleEditDialog(int /*kind*/, const std::string& /*text*/, bool /*bold*/,
                                     bool /*italic*/, bool /*underline*/, long /*xpos*/,
                                     long /*ypos*/) {}
};
