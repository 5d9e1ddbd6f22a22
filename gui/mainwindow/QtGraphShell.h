#pragma once

#include "core/registry/GraphShell.h"

class MainWindow;

// The program's windows around the graphs, as DataSetRegistry asks for them: graph windows in the
// main window's MDI area, the tool palette, the axis dialog, the intro box and the open-set
// dialog, the points box and the annotation edit dialog.
class QtGraphShell final : public GraphShell {
public:
    explicit QtGraphShell(MainWindow& mainWindow) : main_(mainWindow) {}

    std::unique_ptr<GraphWindowInterface> createGraphWindow() override;
    void showToolPalette(bool visible) override;
    void pressTool(const std::string& toolKey) override;
    void arrangeIcons() override;
    void showIntroBox() override;
    void showOpenSetDialog() override;
    void openPointsBox() override;
    void closePointsBox() override;
    void openAxisDialog(double xmin, double ymin, double xmax, double ymax) override;
    void closeAxisDialog() override;
    void clearPickedPoints() override;
    void setPickedPointsGraph(long dataSetNr, long graphNr) override;
    void showClickedPoint() override;
    void openGraphEditDialog(int kind, long annotNr, const std::string& text, long colour, int code,
                             long xpos, long ypos) override;
    void openTitleEditDialog(int kind, const std::string& text, bool bold, bool italic,
                             bool underline, long xpos, long ypos) override;

private:
    // Places the edit dialog by the pointer in the current graph window.
    void placeEditDialog(int kind, long xpos, long ypos);

    MainWindow& main_;
};
