#pragma once

#include <QWidget>

#include <string>

class QAction;
class QActionGroup;
class QToolBar;

// The tool palette "Tools": a floating window owned by the main window with the toolbar
// tbarMain of ten tools. A click presses the tool and sends its message to the current graph.
class ToolPaletteWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToolPaletteWindow(QWidget* mainWindow);

    // Presses a tool by key without sending anything.
    void pressTool(const std::string& key);
    void resetToolbar() { pressTool("NormalMouse"); }
    void setZoomCursorOn() { pressTool("ZoomGraph"); }
    void setDataCursorOn() { pressTool("ShowDataValue"); }
    void showBesideMainWindow(bool visible);
    // The key of the pressed tool.
    std::string pressedTool() const;
    QAction* tool(const std::string& key) const;
    QToolBar* toolbar() const { return tbarMain_; }
    // Top 670 twips below the main window's top, left 1070 twips left of its right edge.
    void placeBesideMainWindow();

private:
    QWidget* mainWindow_;
    QToolBar* tbarMain_;
    QActionGroup* group_;
};
