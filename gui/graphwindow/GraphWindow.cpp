/*
 * Hosts one graph as a sub-window of a multi-document area. The window is both the
 * GraphWindowLogic and, handed to that logic as its GraphWindowView, the view the logic drives.
 * The constructor lays a menu bar over the ChartAdapter's plot, builds the menus and connects the
 * chart's mouse signals to the logic's handlers, queuing the ones that open modal dialogs. Menu
 * actions mostly forward to logic methods. The view methods forward to the chart or change the
 * menus, the caption and the floating status label. All windows in one area share, through a
 * property on that area, which graph was last activated, so activated() runs only when the active
 * graph really changes.
 */
#include "gui/graphwindow/GraphWindow.h"

#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "gui/graphwindow/ChartAdapter.h"
#include "gui/graphwindow/CopySetRequest.h"
#include "gui/graphwindow/MdiArrange.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <utility>

namespace {

// The graph window last made active, kept by the area that holds the windows: activation runs
// only when another window becomes active, not when the program merely gets the focus back from
// a tool window.
const char* const LastActivatedProperty = "qn2LastActivatedGraph";

// A QPointer is stored so that a deleted window reads back as null, not as a dangling pointer; an
// unset property also yields null.
QMdiSubWindow* lastActivatedIn(const QMdiArea& area) {
    return qvariant_cast<QPointer<QMdiSubWindow>>(area.property(LastActivatedProperty)).data();
}

void setLastActivatedIn(QMdiArea& area, QMdiSubWindow* window) {
    area.setProperty(LastActivatedProperty, QVariant::fromValue(QPointer<QMdiSubWindow>(window)));
}

// One handler is shared by every graph window; it stays empty until setTestReportHandler installs
// one.
GraphWindow::TestReportHandler& testReportHandler() {
    static GraphWindow::TestReportHandler handler;
    return handler;
}

// The MetaFile menu entries pass ImageKind::Vector, which becomes SVG here; any kind not listed in
// the switch falls through to PNG.
ChartAdapter::Format formatOf(GraphWindowView::ImageKind kind) {
    switch (kind) {
    case GraphWindowView::ImageKind::Jpeg:
        return ChartAdapter::Format::Jpeg;
    case GraphWindowView::ImageKind::Bitmap:
        return ChartAdapter::Format::Bmp;
    case GraphWindowView::ImageKind::Vector:
        return ChartAdapter::Format::Svg;
    }
    return ChartAdapter::Format::Png;
}

} // namespace

// body_ is built before the menu bar and the chart, which use it as their parent; the status label
// is a child of the plot widget, so it floats over the chart, not over the menu bar.
GraphWindow::GraphWindow(QMdiArea* area)
    : GraphWindowLogic(static_cast<GraphWindowView&>(*this)), area_(area), body_(new QWidget),
      menuBar_(new QMenuBar(body_)), chart_(new ChartAdapter(body_)),
      txtZooming_(new QLabel(chart_->widget())) {
    setObjectName("frmpeGraph");
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(chart_->widget(), 1);
    chart_->widget()->setObjectName("pegMain");
    chart_->widget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    txtZooming_->setObjectName("txtZooming");
    txtZooming_->setStyleSheet("background: #ffffe0; border: 1px solid gray; padding: 2px;");
    // Top-left corner of the plot; the label stays hidden until setStatusBox shows it.
    txtZooming_->move(8, 8);
    txtZooming_->hide();
    setWidget(body_);
    // Keeps the menus inside this sub-window instead of merging them into a platform-wide menu
    // bar.
    menuBar_->setNativeMenuBar(false);
    buildMenus();
    // Closing only hides the window and does not delete it, so the logic and chart survive a
    // close; the destructor takes the window out of the area.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(220, 160);
    if (area_) {
        area_->addSubWindow(this);
        connect(area_, &QMdiArea::subWindowActivated, this, &GraphWindow::onSubWindowActivated);
        const QSize space = area_->viewport()->size();
        // Three quarters of the area's viewport, at least 480x320: a 1200x800 viewport gives
        // 900x600, and a 500x400 one gives 480x320.
        resize(std::max(480, space.width() * 3 / 4), std::max(320, space.height() * 3 / 4));
    } else {
        resize(800, 560);
    }
    // The window stays hidden until showWindow places and shows it.
    hide();

    // Zoom, pan and click go straight to the logic as direct calls, inside the chart's own mouse
    // handling.
    connect(chart_, &ChartAdapter::zoomRectangle, this,
            [this](GraphView::Range r) { zoomCompleted(r); });
    connect(chart_, &ChartAdapter::panned, this, [this](GraphView::Range r) { panCompleted(r); });
    connect(chart_, &ChartAdapter::clicked, this,
            [this](double x, double y, long index) { mouseClicked(x, y, index); });
    connect(chart_, &ChartAdapter::axisDoubleClicked, this, [this] { axisDoubleClicked(); });
    // The edit dialog is modal: it opens once the chart has finished with the mouse event.
    connect(
        chart_, &ChartAdapter::annotationDoubleClicked, this,
        [this](long index, QPoint pos) {
            // Chart pixels are mapped into this window's coordinates before they reach the logic.
            const QPoint p = chart_->widget()->mapTo(this, pos);
            annotationDoubleClicked(index, p.x(), p.y());
        },
        Qt::QueuedConnection);
    connect(
        chart_, &ChartAdapter::titleDoubleClicked, this,
        [this](bool mainTitle, QPoint pos) {
            const QPoint p = chart_->widget()->mapTo(this, pos);
            titleDoubleClicked(mainTitle, p.x(), p.y());
        },
        Qt::QueuedConnection);
    connect(
        chart_, &ChartAdapter::axisTitleClicked, this,
        [this](bool xAxis, QPoint pos) {
            const QPoint p = chart_->widget()->mapTo(this, pos);
            axisTitleClicked(xAxis, p.x(), p.y());
        },
        Qt::QueuedConnection);
    // This connection is direct, so the logic decides during the press itself; when it accepts the
    // press, the chart is told to drag the text instead of panning.
    connect(chart_, &ChartAdapter::annotationPressed, this, [this](long index) {
        if (annotationPressed(index)) {
            chart_->setTextDragging(true);
        }
    });
    connect(chart_, &ChartAdapter::textDragged, this,
            [this](double x, double y) { mouseMoved(x, y); });
    connect(chart_, &ChartAdapter::textDragEnded, this, [this] { mouseReleased(); });

    // The Escape shortcut is limited to this window and its children, so with several graphs open
    // only the focused one leaves its mode.
    auto* escape = new QAction(this);
    escape->setObjectName("EscapeMode");
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(escape);
    connect(escape, &QAction::triggered, this, [this] { escapePressed(); });
}

GraphWindow::~GraphWindow() {
    if (area_) {
        area_->removeSubWindow(this);
    }
}

// ---------------------------------------------------------------------------------------------
// Menus

QAction* GraphWindow::addItem(QMenu* menu, const QString& name, const QString& caption,
                              void (GraphWindow::*slot)(), const QKeySequence& shortcut) {
    // An action with a shortcut is also added to the window, so the key works without opening the
    // menu and only while the focus is inside this window; a null slot leaves the action
    // unconnected, as for Current Graph Information and Close.
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    if (slot) {
        connect(action, &QAction::triggered, this, slot);
    }
    return action;
}

void GraphWindow::buildMenus() {
    QMenu* file = menuBar_->addMenu("&File");
    addItem(file, "MenuFileOpen", "Open", &GraphWindow::menuFileOpen);
    QMenu* current = file->addMenu("Current");
    current->menuAction()->setObjectName("MenuCurrentGraph");
    // A disabled entry whose text setFileInfo replaces; it only displays information.
    addItem(current, "MenuCurrentGraphInfo", "Current Graph Information", nullptr)
        ->setEnabled(false);
    addItem(file, "MenuSaveAs", "Save as", &GraphWindow::menuSaveAsSet);
    file->addSeparator();
    addItem(file, "MenuExportTestReport", "Export Test Report (PDF)...",
            &GraphWindow::menuExportTestReport);
    addItem(file, "MenuPrintTestReport", "Print Test Report...", &GraphWindow::menuPrintTestReport);
    file->addSeparator();
    addItem(file, "MenuFileExit", "Exit", &GraphWindow::menuFileExit);

    QMenu* graph = menuBar_->addMenu("&Graph");
    graphList_ = graph->addMenu("Graph List");
    graphList_->menuAction()->setObjectName("MenuGraphList");
    connect(graphList_, &QMenu::aboutToShow, this, &GraphWindow::fillGraphList);
    addItem(graph, "MenuGraphSave", "Save As ...", &GraphWindow::menuGraphSave);
    addItem(graph, "MenuSaveCurrentStartEndTimes", "Save Current Start/End Times",
            &GraphWindow::menuSaveTimes);
    addItem(graph, "MenuRename", "Rename", &GraphWindow::menuRename);
    addItem(graph, "MenuGraphDelete", "Delete", &GraphWindow::menuDelete);
    addItem(graph, "MenuGraphClose", "Close", nullptr);
    QMenu* preview = graph->addMenu("Print Preview");
    preview->menuAction()->setObjectName("MenuPrintPreview");
    // The group makes the three preview modes exclusive, so checking one unchecks the others.
    auto* previewGroup = new QActionGroup(this);
    for (QAction* a :
         {addItem(preview, "MenuPreviewPortrait", "Portrait", &GraphWindow::menuPreviewPortrait),
          addItem(preview, "MenuPreviewLandscape", "Landscape", &GraphWindow::menuPreviewLandscape),
          addItem(preview, "MenuPreviewOff", "Off", &GraphWindow::menuPreviewOff)}) {
        a->setCheckable(true);
        previewGroup->addAction(a);
    }
    // menuAction looks actions up by object name, so each name given to addItem must be unique
    // within the window.
    menuAction("MenuPreviewOff")->setChecked(true);
    addItem(graph, "MenuPrint", "Print", &GraphWindow::menuPrint);

    QMenu* edit = menuBar_->addMenu("&Edit");
    addItem(edit, "MenuCopyGraph", "Copy Graph", &GraphWindow::menuCopyGraph,
            QKeySequence("Ctrl+C"));
    addItem(edit, "MenuChangeAxes", "Change Axes", &GraphWindow::menuChangeAxes);
    QMenu* copy = edit->addMenu("Copy Graph to Clipboard");
    copy->menuAction()->setObjectName("MenuCopyGraphToClipboard");
    addItem(copy, "MenuCopyMetaFile", "Windows MetaFile", &GraphWindow::menuCopyMeta);
    addItem(copy, "MenuCopyBitmap", "Bitmap", &GraphWindow::menuCopyBitmap);
    addItem(copy, "MenuCopyJpeg", "Jpeg", &GraphWindow::menuCopyJpeg);
    QMenu* exportMenu = edit->addMenu("Export Graph to File");
    exportMenu->menuAction()->setObjectName("MenuExportGraphToFile");
    addItem(exportMenu, "MenuExportMetaFile", "Windows MetaFile", &GraphWindow::menuExportMeta);
    addItem(exportMenu, "MenuExportBitmap", "Bitmap", &GraphWindow::menuExportBitmap);
    addItem(exportMenu, "MenuExportJpeg", "Jpeg", &GraphWindow::menuExportJpeg);
    QMenu* copyData = edit->addMenu("Copy Data to Clipboard");
    copyData->menuAction()->setObjectName("MenuCopyData");
    addItem(copyData, "MenuCopyXData", "Copy &X Data", &GraphWindow::menuCopyXData);
    addItem(copyData, "MenuCopyYData", "Copy &Y Data", &GraphWindow::menuCopyYData);
    addItem(copyData, "MenuCopyXYData", "Copy X &and Y Data", &GraphWindow::menuCopyXYData);
    QMenu* exportData = edit->addMenu("Export Data");
    exportData->menuAction()->setObjectName("MenuExportData");
    addItem(exportData, "MenuMakeGraphDataFile", "Make Data File", &GraphWindow::menuMakeDataFile);
    addItem(edit, "menuExportAsciiAllChannels", "Make Data File from All Channels",
            &GraphWindow::menuAllChannels);
    addItem(edit, "MenuExportToExcel", "Export Data to Excel", &GraphWindow::menuExportToExcel);

    QMenu* analyze = menuBar_->addMenu("&Analyze");
    addItem(analyze, "MenuZoom", "Zoom", &GraphWindow::menuZoom, QKeySequence("Ctrl+Z"));
    addItem(analyze, "MenuUnzoom", "Unzoom", &GraphWindow::menuUnzoom, QKeySequence("Ctrl+U"));
    addItem(analyze, "MenuResetToFullRange", "Reset To Full Range",
            &GraphWindow::menuResetToFullRange, QKeySequence("Ctrl+F"));
    addItem(analyze, "MenuRemoveBadDataPt", "Remove Bad Data Pt", &GraphWindow::menuRemoveBadDataPt,
            QKeySequence("Ctrl+R"));
    addItem(analyze, "MenuMoveBadDataPt", "Move Bad Data Pt", &GraphWindow::menuMoveBadDataPt);
    addItem(analyze, "MenuVODLR", "Calculate VOD (Linear Regression)", &GraphWindow::menuVodLR);
    addItem(analyze, "MenuVOD2pt", "Calculate VOD (From 2 Points)", &GraphWindow::menuVod2pt);
    addItem(analyze, "MenuFindVodRegions", "Find VOD Regions", &GraphWindow::menuFindVodRegions);
    addItem(analyze, "MenuRemoveDownSpikes", "Remove Negative Distance Changes",
            &GraphWindow::menuRemoveDownSpikes);
    addItem(analyze, "MenuDeltaY", "Calculate Y value Difference", &GraphWindow::menuDeltaY);
    addItem(analyze, "MenuCalculateDelay", "Calculate Delay", &GraphWindow::menuDelay);

    QMenu* window = menuBar_->addMenu("&Window");
    addItem(window, "MenuTileHorizontally", "Tile Horizontally",
            &GraphWindow::menuTileHorizontally);
    addItem(window, "MenuTileVertically", "Tile Vertically", &GraphWindow::menuTileVertically);
    addItem(window, "MenuCascade", "Cascade", &GraphWindow::menuCascade);
    addItem(window, "MenuArrange", "Arrange", &GraphWindow::menuArrange);

    QMenu* help = menuBar_->addMenu("&Help");
    addItem(help, "MenuHelpAbout", "About", &GraphWindow::menuAbout);

    // Must come after every item exists, because these lookups dereference the found action; the
    // logic shows the menus later when they apply.
    showSubGraphMenus(false);
    showVodMenus(false);
}

// findChild searches the whole child tree (menus under the menu bar under the body) and returns
// null when nothing matches; callers here do not check for null.
QAction* GraphWindow::menuAction(const QString& name) const {
    return findChild<QAction*>(name);
}

bool GraphWindow::statusBoxVisible() const {
    return txtZooming_->isVisible();
}

// The list is rebuilt each time the menu opens. It holds the visible sub-windows in creation
// order, with the active one checked.
void GraphWindow::fillGraphList() {
    graphList_->clear();
    if (!area_) {
        return;
    }
    for (QMdiSubWindow* w : area_->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isVisible()) {
            continue;
        }
        QAction* a = graphList_->addAction(w->windowTitle());
        a->setCheckable(true);
        a->setChecked(w == area_->activeSubWindow());
        // The window may be destroyed before the entry is chosen, and the QPointer then turns
        // null, so the click does nothing.
        QPointer<QMdiSubWindow> target = w;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) {
                // A minimized window is restored first, so activating it brings it back at its
                // normal size.
                if (target->isMinimized()) {
                    target->showNormal();
                }
                area_->setActiveSubWindow(target);
            }
        });
    }
}

// Leaving the graphs closes this window's data set, so it runs once the menu has returned.
void GraphWindow::menuFileOpen() {
    // The lambda captures nothing from this window, so it stays valid even if the window is gone
    // by the time it runs.
    QTimer::singleShot(0, [] { DataSetRegistry::exitGraphsToOpenSet(); });
}

void GraphWindow::menuFileExit() {
    QTimer::singleShot(0, [] { DataSetRegistry::exitGraphsToIntro(); });
}

void GraphWindow::setTestReportHandler(TestReportHandler handler) {
    testReportHandler() = std::move(handler);
}

// Does nothing while no test report handler is installed.
void GraphWindow::menuExportTestReport() {
    if (testReportHandler()) {
        testReportHandler()(*this, TestReportAction::ExportPdf);
    }
}

void GraphWindow::menuPrintTestReport() {
    if (testReportHandler()) {
        testReportHandler()(*this, TestReportAction::Print);
    }
}

// The user confirms first; without a graph or a data set the request is dropped quietly.
void GraphWindow::menuSaveAsSet() {
    if (!userInteraction().askOkCancel("Confirm file close.",
                                       "Files must be closed before being copied. Continue?")) {
        return;
    }
    if (graph() == nullptr || graph()->dataset() == nullptr) {
        return;
    }
    // The copy closes this window's data set, so the dialog opens once the menu has returned.
    const std::string setFile = graph()->dataset()->setFileName();
    // The set file name is copied into the lambda, so it outlives this window's data set.
    QTimer::singleShot(0, [setFile] { CopySetRequest::request(setFile); });
}

void GraphWindow::menuGraphSave() {
    saveAs();
}
void GraphWindow::menuSaveTimes() {
    saveCurrentStartEndTimes();
}
void GraphWindow::menuRename() {
    rename();
}
void GraphWindow::menuDelete() {
    deleteThisGraph();
}
// Preview modes are numbered 0 off, 1 landscape, 2 portrait, the same order setPrintPreview and
// layoutChart use.
void GraphWindow::menuPreviewPortrait() {
    setPrintPreviewMode(2);
}
void GraphWindow::menuPreviewLandscape() {
    setPrintPreviewMode(1);
}
void GraphWindow::menuPreviewOff() {
    setPrintPreviewMode(0);
}
void GraphWindow::menuPrint() {
    print();
}
void GraphWindow::menuCopyGraph() {
    copyGraph();
}
void GraphWindow::menuChangeAxes() {
    changeAxes();
}
void GraphWindow::menuCopyMeta() {
    picture(PictureTarget::Clipboard, ImageKind::Vector);
}
void GraphWindow::menuCopyBitmap() {
    picture(PictureTarget::Clipboard, ImageKind::Bitmap);
}
void GraphWindow::menuCopyJpeg() {
    picture(PictureTarget::Clipboard, ImageKind::Jpeg);
}
void GraphWindow::menuExportMeta() {
    picture(PictureTarget::File, ImageKind::Vector);
}
void GraphWindow::menuExportBitmap() {
    picture(PictureTarget::File, ImageKind::Bitmap);
}
void GraphWindow::menuExportJpeg() {
    picture(PictureTarget::File, ImageKind::Jpeg);
}
void GraphWindow::menuAllChannels() {
    makeDataFileFromAllChannels();
}
// Modes follow the captions: 0 copies X, 1 copies Y, 2 copies both.
void GraphWindow::menuCopyXData() {
    copyData(0);
}
void GraphWindow::menuCopyYData() {
    copyData(1);
}
void GraphWindow::menuCopyXYData() {
    copyData(2);
}
void GraphWindow::menuMakeDataFile() {
    makeDataFile();
}
void GraphWindow::menuExportToExcel() {
    exportToExcel();
}
void GraphWindow::menuRemoveBadDataPt() {
    removeBadDataPoints();
}
void GraphWindow::menuMoveBadDataPt() {
    moveBadDataPoints();
}
void GraphWindow::menuRemoveDownSpikes() {
    removeNegativeDistanceChanges();
}
void GraphWindow::menuNotAvailable() {
    notAvailableYet();
}
// The call is qualified because this class's own menuZoom hides the logic's one; an unqualified
// call would call itself.
void GraphWindow::menuZoom() {
    GraphWindowLogic::menuZoom();
}
void GraphWindow::menuUnzoom() {
    unzoom();
}
void GraphWindow::menuResetToFullRange() {
    resetToFullRange();
}
void GraphWindow::menuFindVodRegions() {
    findVodRegions();
}
void GraphWindow::menuVodLR() {
    calculateVodRegression();
}
void GraphWindow::menuVod2pt() {
    calculateVod2Points();
}
void GraphWindow::menuDeltaY() {
    calculateDeltaY();
}
void GraphWindow::menuDelay() {
    calculateDelay();
}

// Arranging needs an area; a window without one ignores the command.
void GraphWindow::menuTileHorizontally() {
    if (area_) {
        MdiArrange::tileHorizontally(area_);
    }
}

void GraphWindow::menuTileVertically() {
    if (area_) {
        MdiArrange::tileVertically(area_);
    }
}

void GraphWindow::menuCascade() {
    if (area_) {
        MdiArrange::cascade(area_);
    }
}

void GraphWindow::menuArrange() {
    if (area_) {
        MdiArrange::arrangeIcons(area_);
    }
}

void GraphWindow::menuAbout() {
    MdiArrange::showAboutBox(this);
}

// ---------------------------------------------------------------------------------------------
// Window events

void GraphWindow::onSubWindowActivated(QMdiSubWindow* window) {
    // Other windows' activations are ignored, and so is a repeat for the window already marked.
    // Going from graph A to a tool window and back to A calls activated() once, while switching
    // from B to A calls it again.
    if (window != this || !area_ || lastActivatedIn(*area_) == this) {
        return;
    }
    // The mark is set before activated() runs, so a second activation signal raised while it runs
    // is ignored.
    setLastActivatedIn(*area_, this);
    activated();
}

void GraphWindow::closeEvent(QCloseEvent* event) {
    // queryClose can veto the close; ignoring the event keeps the window open.
    if (!queryClose()) {
        event->ignore();
        return;
    }
    // Clearing the mark lets the next activation of a reopened window run activated() again.
    if (area_ && lastActivatedIn(*area_) == this) {
        setLastActivatedIn(*area_, nullptr);
    }
    QMdiSubWindow::closeEvent(event);
}

void GraphWindow::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    // A minimized window only re-arranges the icons in the area; its chart is not laid out.
    if (isMinimized()) {
        if (area_) {
            MdiArrange::arrangeIcons(area_);
        }
        return;
    }
    layoutChart();
}

void GraphWindow::layoutChart() {
    QWidget* plot = chart_->widget();
    // With the preview off, the plot fills the body again and any fixed size from an earlier
    // preview is lifted.
    if (preview_ == 0) {
        body_->layout()->setAlignment(plot, Qt::Alignment());
        plot->setMinimumSize(0, 0);
        plot->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    body_->layout()->setAlignment(plot, Qt::AlignCenter);
    // The chart takes the printed page's proportions, as large as the window allows.
    const QPageLayout page(QPageSize(QPageSize::A4),
                           preview_ == 2 ? QPageLayout::Portrait : QPageLayout::Landscape,
                           QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    const QSizeF paper = page.paintRect(QPageLayout::Millimeter).size();
    // The menu bar shares the body with the plot, so its height is taken from the room.
    const QSize room = body_->size() - QSize(0, menuBar_->sizeHint().height());
    const double scale = std::min(room.width() / paper.width(), room.height() / paper.height());
    const QSize size(std::max(50, static_cast<int>(paper.width() * scale)),
                     std::max(50, static_cast<int>(paper.height() * scale)));
    plot->setFixedSize(size);
}

// ---------------------------------------------------------------------------------------------
// GraphWindowView

void GraphWindow::setSeries(const std::vector<double>& x, const std::vector<double>& y, long n) {
    chart_->setSeries(x, y, n);
}

void GraphWindow::showChartState(const ChartState& state) {
    chart_->setState(state);
}

void GraphWindow::redraw() {
    chart_->redraw();
}

void GraphWindow::setDragZoom(bool allowed) {
    chart_->setDragZoom(allowed);
}

void GraphWindow::setPointHotSpots(bool on, bool markPoints) {
    chart_->setPointHotSpots(on, markPoints);
}

bool GraphWindow::saveImage(ImageKind kind, const std::string& path, int width, int height) {
    return chart_->save(path, formatOf(kind), width, height);
}

bool GraphWindow::copyImage(ImageKind kind, int width, int height) {
    return chart_->copyToClipboard(formatOf(kind), width, height);
}

bool GraphWindow::print() {
    return chart_->print(this);
}

// A value outside 0..2 is still stored and relaid out but checks no menu entry; every mode except
// 2 prints landscape.
void GraphWindow::setPrintPreview(int preview) {
    preview_ = preview;
    const char* names[3] = {"MenuPreviewOff", "MenuPreviewLandscape", "MenuPreviewPortrait"};
    if (preview >= 0 && preview <= 2) {
        menuAction(names[preview])->setChecked(true);
    }
    chart_->setLandscape(preview != 2);
    layoutChart();
}

void GraphWindow::setWindowCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void GraphWindow::setFileInfo(const std::string& info) {
    menuAction("MenuCurrentGraphInfo")->setText(QString::fromStdString(info));
}

// The label is resized to fit its text; when shown it is raised above the plot and repainted at
// once, not on the next pass of the event loop.
void GraphWindow::setStatusBox(bool visible, const std::string& text) {
    txtZooming_->setText(QString::fromStdString(text));
    txtZooming_->adjustSize();
    txtZooming_->setVisible(visible);
    if (visible) {
        txtZooming_->raise();
        txtZooming_->repaint();
    }
}

void GraphWindow::showSubGraphMenus(bool visible) {
    for (const char* name : {"MenuRename", "MenuGraphDelete", "MenuSaveCurrentStartEndTimes"}) {
        menuAction(name)->setVisible(visible);
    }
}

void GraphWindow::showVodMenus(bool visible) {
    for (const char* name :
         {"MenuVOD2pt", "MenuVODLR", "MenuFindVodRegions", "MenuRemoveDownSpikes"}) {
        menuAction(name)->setVisible(visible);
    }
}

// A window that is already visible keeps its position.
void GraphWindow::showWindow() {
    if (isVisible()) {
        return;
    }
    if (area_) {
        // Each new window a little below and right of the one before, inside the area.
        int shown = 0;
        for (QMdiSubWindow* w : area_->subWindowList()) {
            if (w != this && w->isVisible() && !w->isMinimized()) {
                ++shown;
            }
        }
        const QSize space = area_->viewport()->size();
        const int step = 28;
        // Each visible, non-minimized other window shifts the new one by 28 pixels, wrapping
        // within the free room. With 100 pixels of room, three others give 84 and four give 112 %
        // 100 = 12. When the window is larger than the area the divisor is 28, so every offset is
        // 0.
        const int room = std::max(1, std::min(space.width() - width(), space.height() - height()));
        const int offset = (shown * step) % std::max(step, room);
        move(offset, offset);
    }
    show();
}

void GraphWindow::minimize() {
    showMinimized();
}

bool GraphWindow::minimized() const {
    return isMinimized();
}

void GraphWindow::restoreNormal() {
    showNormal();
}

// The window is activated only if it is visible and not already active; the plot takes the focus,
// so this window's shortcuts apply.
void GraphWindow::takeFocus() {
    if (area_ && area_->activeSubWindow() != this && isVisible()) {
        area_->setActiveSubWindow(this);
    }
    chart_->widget()->setFocus();
}

// close() runs closeEvent, so queryClose can still refuse; with delete-on-close off, the object
// remains.
void GraphWindow::unload() {
    close();
}
