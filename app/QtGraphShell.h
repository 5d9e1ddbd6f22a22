#pragma once

#include "graphs/GraphShell.h"

class frmMDImain;

// The program's windows around the graphs, as msgGraphs asks for them: graph windows in the
// main window's MDI area, the tool palette, the axis dialog, the intro box and the open-set
// dialog. The points box is not built yet: opening and closing it do nothing.
class QtGraphShell final : public GraphShell {
public:
    explicit QtGraphShell(frmMDImain& mainWindow) : main_(mainWindow) {}

    std::unique_ptr<GraphWindowInterface> createGraphWindow() override;
    void showToolPalette(bool visible) override;
    void pressTool(const std::string& toolKey) override;
    void arrangeIcons() override;
    void showIntroBox() override;
    void showOpenSetDialog() override;
    void openPointsBox() override {}
    void closePointsBox() override {}
    void openAxisDialog(double xmin, double ymin, double xmax, double ymax) override;
    void closeAxisDialog() override;
    void clearPickedPoints() override {}
    void setPickedPointsGraph(long, long) override {}

private:
    frmMDImain& main_;
};
