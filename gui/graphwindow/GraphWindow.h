#pragma once

#include "core/graphwindow/GraphWindowLogic.h"
#include "core/graphwindow/GraphWindowView.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <functional>

class ChartAdapter;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;

// The graph window: a child window of the main window's MDI area with its menu bar, the chart
// (through the chart adapter) and the status box txtZooming. Its behaviour is the
// GraphWindowLogic it derives from; this class only draws and forwards events. Owned by its
// graph object; menu actions carry the menu items' names as object names.
class GraphWindow : public QMdiSubWindow, private GraphWindowView, public GraphWindowLogic {
    Q_OBJECT
public:
    explicit GraphWindow(QMdiArea* area);
    ~GraphWindow() override;

    ChartAdapter& chart() { return *chart_; }
    QMenuBar* menuBar() const { return menuBar_; }
    // A menu item by its name (menuZoom, MenuGraphSave...), or nullptr.
    QAction* menuAction(const QString& name) const;
    bool statusBoxVisible() const;

    // The test report of the window's graph, made by the program's report module (the graph
    // window does not draw reports itself): Export Test Report and Print Test Report.
    enum class TestReportAction { ExportPdf, Print };
    using TestReportHandler = std::function<void(GraphWindow&, TestReportAction)>;
    static void setTestReportHandler(TestReportHandler handler);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // GraphWindowView
    void setSeries(const std::vector<double>& x, const std::vector<double>& y, long n) override;
    void showChartState(const ChartState& state) override;
    void redraw() override;
    void setDragZoom(bool allowed) override;
    void setPointHotSpots(bool on, bool markPoints) override;
    bool saveImage(ImageKind kind, const std::string& path, int width, int height) override;
    bool copyImage(ImageKind kind, int width, int height) override;
    bool print() override;
    void setPrintPreview(int preview) override;
    void setWindowCaption(const std::string& caption) override;
    void setFileInfo(const std::string& info) override;
    void setStatusBox(bool visible, const std::string& text) override;
    void showSubGraphMenus(bool visible) override;
    void showVodMenus(bool visible) override;
    void showWindow() override;
    void minimize() override;
    bool minimized() const override;
    void restoreNormal() override;
    void takeFocus() override;
    void unload() override;

    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     void (GraphWindow::*slot)(), const QKeySequence& shortcut = {});
    void layoutChart();
    void onSubWindowActivated(QMdiSubWindow* window);
    void fillGraphList();

    // Menu handlers.
    void menuFileOpen();
    void menuSaveAsSet();
    void menuFileExit();
    void menuExportTestReport();
    void menuPrintTestReport();
    void menuGraphSave();
    void menuSaveTimes();
    void menuRename();
    void menuDelete();
    void menuPreviewPortrait();
    void menuPreviewLandscape();
    void menuPreviewOff();
    void menuPrint();
    void menuCopyGraph();
    void menuChangeAxes();
    void menuCopyMeta();
    void menuCopyBitmap();
    void menuCopyJpeg();
    void menuExportMeta();
    void menuExportBitmap();
    void menuExportJpeg();
    void menuAllChannels();
    void menuCopyXData();
    void menuCopyYData();
    void menuCopyXYData();
    void menuMakeDataFile();
    void menuExportToExcel();
    void menuRemoveBadDataPt();
    void menuMoveBadDataPt();
    void menuRemoveDownSpikes();
    void menuNotAvailable();
    void menuZoom();
    void menuUnzoom();
    void menuResetToFullRange();
    void menuVodLR();
    void menuFindVodRegions();
    void menuVod2pt();
    void menuDeltaY();
    void menuDelay();
    void menuTileHorizontally();
    void menuTileVertically();
    void menuCascade();
    void menuArrange();
    void menuAbout();

    QPointer<QMdiArea> area_;
    QWidget* body_;
    QMenuBar* menuBar_;
    ChartAdapter* chart_;
    QLabel* txtZooming_;
    QMenu* graphList_ = nullptr;
    int preview_ = 0;
};
