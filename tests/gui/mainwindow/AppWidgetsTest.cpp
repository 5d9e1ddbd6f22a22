// The windows' wiring on the offscreen platform: menus, palette, dialogs and the chart adapter
// connected to the logic they forward to.
#include "gui/mainwindow/AppUserInteraction.h"
#include "gui/mainwindow/QtGraphShell.h"
#include "gui/mainwindow/IntroBox.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/OpenSetDialog.h"
#include "core/dataset/DataSet.h"
#include "core/registry/PointPicking.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "gui/graphwindow/ChartAdapter.h"
#include "gui/graphwindow/RecordedPlot.h"
#include "gui/graphwindow/SeriesPlottable.h"
#include "gui/graphwindow/AxisLimitsDialog.h"
#include "gui/graphwindow/AnnotationEditDialog.h"
#include "gui/graphwindow/PointsBox.h"
#include "gui/graphwindow/ToolPaletteWindow.h"
#include "gui/graphwindow/GraphWindow.h"
#include "gui/report/TestReportActions.h"
#include "gui/report/TestReportPage.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <qcustomplot.h>

#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

// Lets QSignalSpy hold IntroCommand arguments in QVariants, which the IntroBox test reads back
// with value<IntroCommand>().
Q_DECLARE_METATYPE(IntroCommand)

namespace {

// A drag of the left button across the chart, in the chart's own pixels.
void drag(QWidget* w, QPoint from, QPoint to) {
    // Press, four moves at quarter steps with the left button held, then release with no button
    // held. A drag from (0, 0) to (100, 40) passes (25, 10), (50, 20), (75, 30) and (100, 40).
    // Events go straight to w, so no window needs focus.
    QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Pictures of the windows for a person to look at, when QN2_SHOTS names a folder.
void keepPicture(QWidget* w, const char* name) {
    const QByteArray folder = qgetenv("QN2_SHOTS");
    // Nothing is saved unless the variable is set.
    if (!folder.isEmpty()) {
        w->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }
}

// A click of the left button, or a double click, at a pixel of the widget.
void click(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}
void doubleClick(QWidget* w, QPoint at) {
    // Sends the sequence Qt delivers for a double click, press, release, double click, release,
    // straight to w.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QMouseEvent release2(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release2);
}

// The pixel of plotted point i (1-based) of a graph window.
QPoint pixelOf(GraphWindow* w, long i) {
    // Graph arrays are 1-based, so index i is the i-th point; the pixel is truncated to whole
    // pixels.
    QCustomPlot* plot = w->chart().widget();
    const Graph& g = *w->graph();
    return QPoint(static_cast<int>(plot->xAxis->coordToPixel(g.X()[static_cast<std::size_t>(i)])),
                  static_cast<int>(plot->yAxis->coordToPixel(g.Y()[static_cast<std::size_t>(i)])));
}

class ProgramWindows : public ::testing::Test {
protected:
    // Documents are redirected into the temporary folder before the main window exists. The shell
    // is built over the main window and registered with the registry before any data set is
    // opened.
    void SetUp() override {
        ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
        main = std::make_unique<MainWindow>();
        shell = std::make_unique<QtGraphShell>(*main);
        DataSetRegistry::setGraphShell(shell.get());
        main->resize(1200, 800);
        main->show();
    }
    // Teardown runs in reverse order: data sets close while the shell is still registered, then
    // the shell is unregistered and destroyed before the main window it refers to.
    void TearDown() override {
        DataSetRegistry::closeAllDataSets();
        DataSetRegistry::setGraphShell(nullptr);
        shell.reset();
        main.reset();
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }

    // 5000 samples falling from 3000 by 0.4 per sample: sample 2500 is 3000 − 2500·2000/5000 =
    // 2000, and the last, sample 4999, is 1001 after integer division.
    std::string rampSet(const std::string& name, bool withSubGraph) {
        std::vector<std::uint16_t> samples(5000);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::uint16_t>(3000 - i * 2000 / samples.size());
        }
        const std::string set = DataSetFixture::write(dir.path(), name, samples, 100);
        // Adds one event graph from 1 to 2 ms titled Column, which opens as a second window.
        if (withSubGraph) {
            SettingsValues::writeIniStr(set, "settings", "NrEventGraphs", "1");
            DataSetFixture::addSection(
                set, "Event1",
                {{"StartTimeInMilliSec", "1"}, {"EndTimeMilliSec", "2"}, {"EventTitle", "Column"}});
        }
        return set;
    }

    // The graph windows of the MDI area, in creation order.
    std::vector<GraphWindow*> graphWindows() const {
        std::vector<GraphWindow*> out;
        // Only GraphWindow subwindows are kept; any other subwindow of the MDI area is skipped.
        for (QMdiSubWindow* w : main->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            if (auto* g = qobject_cast<GraphWindow*>(w)) {
                out.push_back(g);
            }
        }
        return out;
    }

    TempDir dir;
    ScriptedUserInteraction ui;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<QtGraphShell> shell;
};

// Covers the channel window's menu bar, each named action's caption and shortcut, the items shown
// only on sub-graphs, the preview modes and the info caption.
TEST_F(ProgramWindows, GraphWindowMenusCarryTheirCaptionsAndShortcuts) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(rampSet("m", true), true));
    const auto windows = graphWindows();
    ASSERT_EQ(windows.size(), 2u);
    GraphWindow* channel = windows[0];
    EXPECT_TRUE(channel->isVisible());
    EXPECT_EQ(channel->windowTitle(), "Original VOD");
    EXPECT_EQ(windows[1]->windowTitle(), "Column");
    QStringList menus;
    for (QAction* a : channel->menuBar()->actions()) {
        menus << a->text();
    }
    EXPECT_EQ(menus, QStringList({"&File", "&Graph", "&Edit", "&Analyze", "&Window", "&Help"}));
    const struct {
        const char* name;
        const char* caption;
        const char* shortcut;
    } items[] = {
        {"MenuFileOpen", "Open", ""},
        {"MenuSaveAs", "Save as", ""},
        {"MenuFileExit", "Exit", ""},
        {"MenuGraphSave", "Save As ...", ""},
        {"MenuSaveCurrentStartEndTimes", "Save Current Start/End Times", ""},
        {"MenuRename", "Rename", ""},
        {"MenuGraphDelete", "Delete", ""},
        {"MenuPrint", "Print", ""},
        {"MenuCopyGraph", "Copy Graph", "Ctrl+C"},
        {"MenuChangeAxes", "Change Axes", ""},
        {"MenuMakeGraphDataFile", "Make Data File", ""},
        {"menuExportAsciiAllChannels", "Make Data File from All Channels", ""},
        {"MenuExportToExcel", "Export Data to Excel", ""},
        {"MenuZoom", "Zoom", "Ctrl+Z"},
        {"MenuUnzoom", "Unzoom", "Ctrl+U"},
        {"MenuResetToFullRange", "Reset To Full Range", "Ctrl+F"},
        {"MenuRemoveBadDataPt", "Remove Bad Data Pt", "Ctrl+R"},
        {"MenuMoveBadDataPt", "Move Bad Data Pt", ""},
        {"MenuVODLR", "Calculate VOD (Linear Regression)", ""},
        {"MenuVOD2pt", "Calculate VOD (From 2 Points)", ""},
        {"MenuRemoveDownSpikes", "Remove Negative Distance Changes", ""},
        {"MenuDeltaY", "Calculate Y value Difference", ""},
        {"MenuCalculateDelay", "Calculate Delay", ""},
        {"MenuHelpAbout", "About", ""},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        QAction* a = channel->menuAction(item.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), item.caption);
        EXPECT_EQ(a->shortcut(), QKeySequence(item.shortcut));
    }
    // Rename, Delete and Save Current Start/End Times are hidden on the channel graph and shown on
    // the sub-graph.
    for (const char* subOnly : {"MenuRename", "MenuGraphDelete", "MenuSaveCurrentStartEndTimes"}) {
        EXPECT_FALSE(channel->menuAction(subOnly)->isVisible()) << subOnly;
        EXPECT_TRUE(windows[1]->menuAction(subOnly)->isVisible()) << subOnly;
    }
    EXPECT_TRUE(channel->menuAction("MenuPreviewOff")->isChecked());
    // A portrait preview gives the chart the page's upright shape.
    channel->menuAction("MenuPreviewPortrait")->trigger();
    EXPECT_TRUE(channel->menuAction("MenuPreviewPortrait")->isChecked());
    // Portrait preview is mode 2; off is mode 0.
    EXPECT_EQ(channel->printPreview(), 2);
    EXPECT_GT(channel->chart().widget()->height(), channel->chart().widget()->width());
    channel->menuAction("MenuPreviewOff")->trigger();
    EXPECT_EQ(channel->printPreview(), 0);
    // The info item shows the set file, two spaces, then 'VOD test' and '10.0 ohms/m' as the
    // fixture's set carries them.
    EXPECT_EQ(channel->menuAction("MenuCurrentGraphInfo")->text().toStdString(),
              dir.file("m.qn2") + "  VOD test  10.0 ohms/m");
}

// The palette's Zoom tool arms a single drag zoom; after the drag, both the mode and the palette
// fall back to normal. A drag from a quarter to half of the plot width selects about a quarter of
// the shown range, within the limit of a third checked below.
TEST_F(ProgramWindows, PaletteDragZoomAndUnzoomReachTheWindow) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(rampSet("z", false), true));
    GraphWindow* w = graphWindows().at(0);
    ToolPaletteWindow* palette = main->toolPalette();
    EXPECT_TRUE(palette->isVisible());
    // Ten tools, of which the third is Zoom.
    ASSERT_EQ(palette->toolbar()->actions().size(), 10);
    EXPECT_EQ(palette->toolbar()->actions()[2]->toolTip(), "Zoom");
    EXPECT_EQ(palette->pressedTool(), "NormalMouse");

    palette->tool("ZoomGraph")->trigger();
    EXPECT_TRUE(w->dragZoomAllowed());
    EXPECT_EQ(palette->pressedTool(), "ZoomGraph");

    QCustomPlot* plot = w->chart().widget();
    const GraphView::Range before = w->currentRange();
    const QRect area = plot->axisRect()->rect();
    drag(plot, area.topLeft() + QPoint(area.width() / 4, 10),
         area.topLeft() + QPoint(area.width() / 2, area.height() - 10));
    EXPECT_EQ(w->zoomHistory().count(), 1);
    EXPECT_LT(w->currentRange().xmax - w->currentRange().xmin, (before.xmax - before.xmin) / 3);
    EXPECT_FALSE(w->dragZoomAllowed());
    EXPECT_EQ(palette->pressedTool(), "NormalMouse");
    // The chart shows the range that the logic recorded.
    EXPECT_DOUBLE_EQ(w->chart().range().xmin, w->currentRange().xmin);

    // In normal mode a drag pans, and the logic learns the range shown.
    const GraphView::Range zoomed = w->currentRange();
    // A 60-pixel drag to the right pans to earlier times and adds nothing to the zoom history.
    drag(plot, area.center(), area.center() + QPoint(60, 0));
    EXPECT_LT(w->currentRange().xmin, zoomed.xmin);
    EXPECT_EQ(w->zoomHistory().count(), 1);

    // Unzoom pops the one history entry and restores the full range.
    palette->tool("UnzoomGraph")->trigger();
    EXPECT_EQ(w->zoomHistory().count(), 0);
    EXPECT_DOUBLE_EQ(w->currentRange().xmin, before.xmin);
    EXPECT_EQ(palette->pressedTool(), "NormalMouse");

    // The menu's Zoom arms the same mode and presses the palette's Zoom tool.
    w->menuAction("MenuZoom")->trigger();
    EXPECT_TRUE(w->dragZoomAllowed());
    EXPECT_EQ(palette->pressedTool(), "ZoomGraph");
}

// The axis dialog accepts a decimal comma, names the field that fails to parse, and applies the
// limits without touching the zoom history.
TEST_F(ProgramWindows, AxisDialogShowsAndAppliesLimits) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(rampSet("a", false), true));
    GraphWindow* w = graphWindows().at(0);
    w->menuAction("MenuChangeAxes")->trigger();
    AxisLimitsDialog* d = main->axisDialog();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Change Axis Limits");
    EXPECT_TRUE(DataSetRegistry::axisDialogOpen());
    // '1,5' is read as 1.5 and is shown back with a point when the dialog reopens.
    d->txtMinX()->setText("1,5");
    d->txtMinY()->setText("-2");
    d->txtMaxX()->setText("2.25");
    d->txtMaxY()->setText("abc");
    d->cmdApply()->click();
    // 'abc' in the maximum Y field gives this message.
    EXPECT_EQ(ui.messages().back(), "Error in maximum Y value.");
    d->txtMaxY()->setText("7");
    d->cmdApply()->click();
    EXPECT_DOUBLE_EQ(w->currentRange().xmin, 1.5);
    EXPECT_DOUBLE_EQ(w->currentRange().xmax, 2.25);
    EXPECT_DOUBLE_EQ(w->chart().range().ymax, 7);
    EXPECT_EQ(w->zoomHistory().count(), 0) << "the axis dialog leaves the zoom history";

    w->menuAction("MenuChangeAxes")->trigger();
    EXPECT_EQ(d->txtMinX()->text(), "1.5");
    EXPECT_EQ(d->txtMaxX()->text(), "2.25");
    // Exit hides the dialog and clears the registry's open flag.
    d->cmdExit()->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(DataSetRegistry::axisDialogOpen());
}

// Save As on a zoomed channel graph makes a sub-graph titled by the scripted answer, showing the
// same range. The test then checks the exports, the closing rules and closing the main window.
TEST_F(ProgramWindows, SaveAsExportAndCloseRules) {
    const std::string set = rampSet("s", false);
    ASSERT_TRUE(DataSetRegistry::openDataSet(set, true));
    GraphWindow* channel = graphWindows().at(0);
    channel->zoomCompleted({1.0, 2.0, 0.2, 0.8});

    // The scripted interaction answers the name prompt with 'Sub A'.
    ui.answerText("Sub A");
    channel->menuAction("MenuGraphSave")->trigger();
    auto windows = graphWindows();
    ASSERT_EQ(windows.size(), 2u);
    GraphWindow* sub = windows[1];
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->windowTitle(), "Sub A");
    EXPECT_DOUBLE_EQ(sub->chart().range().xmin, channel->currentRange().xmin);

    sub->menuAction("MenuExportJpeg")->trigger();
    // The JPEG lands beside the set as s_C1G02.jpg, at 1024 × 768, and the message names it after
    // a \r\n.
    const QString jpeg = QString::fromStdString(dir.file("s_C1G02.jpg"));
    QImage picture(jpeg);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(1024, 768));
    EXPECT_EQ(ui.messages().back(), "Created file: \r\n" + jpeg.toStdString());
    sub->menuAction("MenuExportMetaFile")->trigger();
    // The SVG export only has to exceed 1000 bytes.
    EXPECT_GT(std::filesystem::file_size(dir.file("s_C1G02.svg")), 1000u);

    // A channel graph refuses to close and says so. The sub-graph does close, and its chart can
    // then be loaded from s.plot001.
    channel->close();
    EXPECT_TRUE(channel->isVisible());
    EXPECT_EQ(ui.messages().back(), "Channel graphs cannot be closed.");
    sub->close();
    EXPECT_FALSE(sub->isVisible());
    ChartState saved;
    ASSERT_TRUE(PlotFile::load(dir.file("s.plot001"), saved));
    EXPECT_EQ(saved.mainTitle, "QuenloII VOD Data");

    // Closing the main window with a data set open returns to the intro box.
    main->close();
    // The main window stays visible; the data sets close, the intro box appears and the palette
    // hides.
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(DataSetRegistry::dataSetsOpen());
    EXPECT_TRUE(main->introBox()->isVisible());
    EXPECT_FALSE(main->toolPalette()->isVisible());
}

// The points box is a hidden tool window owned by the main window until the Show Data Value tool
// opens it. Clicked points fill its point fields, and its LR VOD button draws a line and a label
// on the chart.
TEST_F(ProgramWindows, PointsBoxTakesClickedPointsAndDrawsTheLrVod) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(rampSet("p", false), true));
    GraphWindow* w = graphWindows().at(0);
    PointsBox* box = main->pointsBox();
    EXPECT_EQ(box->windowTitle(), "Current Point");
    EXPECT_EQ(box->parentWidget(), main.get()) << "owned by the main window";
    EXPECT_TRUE(box->windowFlags() & Qt::Tool);
    EXPECT_FALSE(box->isVisible());

    main->toolPalette()->tool("ShowDataValue")->trigger();
    ASSERT_TRUE(box->isVisible());
    QCustomPlot* plot = w->chart().widget();
    // Replotted first, so pixelOf maps through the current axes.
    plot->replot();
    // A click on the 1000th point must be picked within 0.01 of that point's time.
    click(plot, pixelOf(w, 1000));
    double t = 0, v = 0;
    ASSERT_TRUE(PointPicking::getClickedPoint(t, v)) << "the click hit a data point";
    EXPECT_NEAR(t, w->graph()->X()[1000], 0.01);
    EXPECT_EQ(box->txtClickedPt()->text().toStdString(), PointPicking::clickedPointText(t, v));
    box->button("cmdSelectPt1")->click();
    EXPECT_EQ(box->txtSelectedPt(1)->text().toStdString(), PointPicking::selectedPointText(t, v));
    click(plot, pixelOf(w, 3500));
    box->button("cmdSelectPt2")->click();
    EXPECT_FALSE(box->txtSelectedPt(2)->text().isEmpty());

    // The LR VOD adds three annotations. The third holds the label, ending in ' m/s', and the box
    // shows the same text.
    box->button("cmdVodLR")->click();
    const auto& notes = w->chartState().annotations;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].type, 43);
    const QString label = QString::fromStdString(notes[2].text);
    EXPECT_TRUE(label.endsWith(" m/s")) << notes[2].text;
    EXPECT_EQ(box->txtPeakInfo()->text(), label);
    // The statistics on the line under the result, whole in its tooltip.
    const QString detail = box->txtResultDetail()->text();
    // The detail line begins with the label's number, the text before its first space, and stays
    // on a single line.
    EXPECT_TRUE(detail.startsWith(label.left(label.indexOf(' ')))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QString::fromUtf8("R\xC2\xB2"))) << detail.toStdString();
    EXPECT_FALSE(detail.contains('\n'));
    // The detail's tooltip is the annotation's tip with \r removed.
    EXPECT_EQ(box->txtResultDetail()->toolTip(), QString::fromStdString(notes[2].tip).remove('\r'));
    bool drawn = false;
    // The label must be among the chart's text items.
    for (int i = 0; i < plot->itemCount(); ++i) {
        if (auto* text = qobject_cast<QCPItemText*>(plot->item(i))) {
            drawn = drawn || text->text() == label;
        }
    }
    EXPECT_TRUE(drawn) << "the label is on the chart";
    keepPicture(w, "graph_with_lr_vod");
    keepPicture(box, "points_box");

    // Copy, then the box only hides when closed, and empties for a new data set.
    box->button("cmdCopy")->click();
    // The copied text holds the label and the first line of the statistics tooltip.
    EXPECT_NE(ui.clipboard().find(label.toStdString()), std::string::npos);
    EXPECT_NE(
        ui.clipboard().find(box->txtResultDetail()->toolTip().section('\n', 0, 0).toStdString()),
        std::string::npos)
        << ui.clipboard();
    box->close();
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(DataSetRegistry::pointsBoxOpen());
    // Opening another set empties the box's point and result fields.
    ASSERT_TRUE(DataSetRegistry::openDataSet(rampSet("q", false), true));
    EXPECT_TRUE(box->txtSelectedPt(1)->text().isEmpty());
    EXPECT_TRUE(box->txtPeakInfo()->text().isEmpty());
    EXPECT_TRUE(box->txtResultDetail()->text().isEmpty());
}

// Walks the focus chain from the first field, skipping windows and widgets outside the box, and
// lists the names of those that take Tab focus. The walk ends back at the start or after 40 names,
// so a chain that never returns to the start cannot hang the test.
TEST_F(ProgramWindows, PointsBoxKeyboardAndAccessibility) {
    PointsBox* box = main->pointsBox();
    QStringList chain;
    QWidget* first = box->txtClickedPt();
    QWidget* at = first;
    do {
        if (at->isWindow() || !box->isAncestorOf(at)) {
            at = at->nextInFocusChain();
            continue;
        }
        if (at->focusPolicy() & Qt::TabFocus) {
            chain << at->objectName();
        }
        at = at->nextInFocusChain();
    } while (at != first && chain.size() < 40);
    // The Tab order runs down the box: the point fields with their buttons, then the command
    // buttons, then the result fields.
    EXPECT_EQ(chain.join(' '), "txtClickedPt cmdSelectPt1 txtSelectedPt1 cmdSelectPt2 "
                               "txtSelectedPt2 cmdDeltaT cmdDeltaY cmdAvg cmdVod2pt cmdVodLR "
                               "cmdImpulsePt1toPt2 cmdZoom cmdCopy txtPeakInfo txtResultDetail");
    const struct {
        const char* name;
        const char* accessible;
        const char* keys;
    } buttons[] = {
        {"cmdSelectPt1", "Point 1", "Alt+1"}, {"cmdVodLR", "LR VOD", "Alt+L"},
        {"cmdVod2pt", "2pt VOD", "Alt+P"},    {"cmdAvg", "Avg", "Alt+V"},
        {"cmdZoom", "ZmPt", "Alt+Z"},         {"cmdImpulsePt1toPt2", "Impulse", "Alt+I"}};
    // Each button's accessible name and Alt shortcut.
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(box->button(b.name)->accessibleName(), b.accessible);
        EXPECT_EQ(box->button(b.name)->shortcut(), QKeySequence(b.keys));
    }
    EXPECT_EQ(box->button("cmdVodLR")->toolTip(),
              "Calculate the VOD between the 2 points using Linear Regression");
    EXPECT_EQ(box->txtClickedPt()->accessibleName(), "Current point");
    EXPECT_EQ(box->txtResultDetail()->accessibleName(), "Statistics");
    // What the field asks for, not what this machine's fonts can give.
    EXPECT_TRUE(box->txtClickedPt()->font().fixedPitch());
    EXPECT_EQ(box->txtClickedPt()->font().styleHint(), QFont::Monospace);
}

// A line drawn on the sub-graph with mode 6 and two clicks gives two annotations. The edit dialog,
// prepared for that line, shows only the line frame and passes the chosen thickness and colour
// back to both annotations.
TEST_F(ProgramWindows, EditDialogShowsTheFrameOfEachEditAndPassesIt) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(rampSet("e", true), true));
    GraphWindow* sub = graphWindows().at(1);
    // Makes graph 2 of the newest data set current, so the edits below apply to the sub-graph.
    DataSetRegistry::setCurGraph(DataSetRegistry::dataSetCount(), 2);
    sub->processMsg(6);
    sub->mouseClicked(1.2, 0.5, -1);
    sub->mouseClicked(1.6, 0.9, -1);
    ASSERT_EQ(sub->chartState().annotations.size(), 2u);

    AnnotationEditDialog* d = main->graphDialog();
    d->prepareEdit(12, 1, "", 255, 14);
    EXPECT_EQ(d->windowTitle(), "Edit Line");
    EXPECT_TRUE(d->control<QGroupBox>("framEditLine")->isVisibleTo(d));
    for (const char* other : {"framEditText", "framEditAxis", "framArrow", "framEditTitle"}) {
        EXPECT_FALSE(d->control<QGroupBox>(other)->isVisibleTo(d)) << other;
    }
    // The colour 255 passed in shows as Red, and the other values passed in select Medium.
    EXPECT_TRUE(d->control<QRadioButton>("radMedium")->isChecked());
    EXPECT_EQ(d->control<QComboBox>("cboEditLineColors")->currentText(), "Red");
    EXPECT_EQ(d->control<QComboBox>("cboArrow")->count(), 8);
    d->show();
    keepPicture(d, "edit_line");
    d->hide();
    d->control<QRadioButton>("radThick")->setChecked(true);
    d->control<QComboBox>("cboEditLineColors")->setCurrentText("Blue");
    d->control<QPushButton>("cmdOKeditLine")->click();
    const auto& notes = sub->chartState().annotations;
    // After Thick and Blue are chosen, the first annotation's type becomes 44 and both annotations
    // take the colour value the dialog gives for Blue.
    EXPECT_EQ(notes[0].type, 44);
    EXPECT_EQ(notes[0].colour, 16711680);
    EXPECT_EQ(notes[1].colour, 16711680);

    // A title edit: of the three flags passed, the one set shows as Italic checked. Bold is added
    // before OK, and both flags reach the chart state along with the new text.
    d->prepareTitle(8, "Bench", false, true, false);
    EXPECT_EQ(d->windowTitle(), "Edit Sub Title");
    d->show();
    keepPicture(d, "edit_title");
    d->hide();
    EXPECT_TRUE(d->control<QCheckBox>("chkItalic")->isChecked());
    d->control<QLineEdit>("txtTitle")->setText("Bench 3");
    d->control<QCheckBox>("chkBold")->setChecked(true);
    d->control<QPushButton>("cmdOkEditTitle")->click();
    EXPECT_EQ(sub->chartState().subTitle, "Bench 3");
    EXPECT_TRUE(sub->chartState().subBold && sub->chartState().subItalic);

    // Deleting the line sets the axis of both its annotations to 0.
    d->prepareEdit(11, 0, "", 16711680, 15);
    d->control<QPushButton>("cmdDeleteLine")->click();
    EXPECT_EQ(notes[0].axis, 0);
    EXPECT_EQ(notes[1].axis, 0);

    // Colour 999 is not in the colour table, so the list keeps the Blue chosen earlier.
    d->prepareEdit(1, 0, "two\nlines", 999, 0);
    d->show();
    keepPicture(d, "edit_text");
    d->hide();
    EXPECT_EQ(d->control<QComboBox>("cboEditTextColors")->currentText(), "Blue")
        << "a colour not in the table keeps the selection";
    EXPECT_EQ(d->control<QPushButton>("cmdOKeditText")->accessibleName(), "OK");
    EXPECT_EQ(d->control<QPushButton>("cmdDeleteTextEdit")->shortcut(), QKeySequence("Alt+D"));
}

// Annotations built through the logic are hit by real mouse events. A double click near a line end
// reports that end and one on a text reports the text; the main title and the X axis title report
// themselves; a drag moves a text without panning.
TEST_F(ProgramWindows, ChartReportsDoubleClicksTitlesAndDrags) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(rampSet("d", true), true));
    GraphWindow* sub = graphWindows().at(1);
    DataSetRegistry::setCurGraph(DataSetRegistry::dataSetCount(), 2);
    const GraphView::Range r = sub->currentRange();
    // Maps fractions of the shown range to data coordinates: (0.2, 0.3) lies a fifth of the way
    // across and three tenths of the way up.
    auto at = [&](double fx, double fy) {
        return std::pair<double, double>{r.xmin + fx * (r.xmax - r.xmin),
                                         r.ymin + fy * (r.ymax - r.ymin)};
    };
    const auto a = at(0.2, 0.3), b = at(0.6, 0.7), tail = at(0.3, 0.5), head = at(0.5, 0.4);
    sub->processMsg(6); // a line 0-1
    sub->mouseClicked(a.first, a.second, -1);
    sub->mouseClicked(b.first, b.second, -1);
    sub->processMsg(4); // an arrow: tail text 2, head 3
    sub->mouseClicked(tail.first, tail.second, -1);
    sub->mouseClicked(head.first, head.second, -1);
    // Gives annotation 2, at the arrow's tail, the text 'Drag me'.
    sub->processEdit({1, 2, "Drag me", 0, 0});
    sub->setChartString(222, "Main");
    const auto& notes = sub->chartState().annotations;
    ASSERT_EQ(notes.size(), 4u);

    ChartAdapter& chart = sub->chart();
    QCustomPlot* plot = chart.widget();
    QSignalSpy annotations(&chart, &ChartAdapter::annotationDoubleClicked);
    QSignalSpy titles(&chart, &ChartAdapter::titleDoubleClicked);
    QSignalSpy axisTitles(&chart, &ChartAdapter::axisTitleClicked);
    plot->replot();
    // Converts data coordinates to chart pixels, truncated.
    auto pixel = [&](std::pair<double, double> p) {
        return QPoint(static_cast<int>(plot->xAxis->coordToPixel(p.first)),
                      static_cast<int>(plot->yAxis->coordToPixel(p.second)));
    };

    // A few pixels off the end at b, which is nearer than a, so annotation 1 is reported.
    doubleClick(plot, pixel(b) + QPoint(-3, 2));
    ASSERT_EQ(annotations.count(), 1);
    EXPECT_EQ(annotations.at(0).at(0).value<long>(), 1) << "the end nearer the pointer";
    doubleClick(plot, pixel(a) + QPoint(3, -2));
    ASSERT_EQ(annotations.count(), 2);
    EXPECT_EQ(annotations.at(1).at(0).value<long>(), 0);
    // A pixel inside the text drawn at the tail, to the right of and above its anchor.
    const QPoint text = pixel(tail) + QPoint(14, -7);
    EXPECT_EQ(chart.textAnnotationAt(text), 2);
    doubleClick(plot, text);
    ASSERT_EQ(annotations.count(), 3);
    EXPECT_EQ(annotations.at(2).at(0).value<long>(), 2);

    // The layout element at (0, 0) holds the main title; a double click on its centre must report
    // true for the main title.
    const QRect titleRect = plot->plotLayout()->element(0, 0)->outerRect();
    doubleClick(plot, titleRect.center());
    ASSERT_EQ(titles.count(), 1);
    EXPECT_TRUE(titles.at(0).at(0).toBool()) << "the main title";

    // The X axis title lies somewhere below the axis: a click there is reported.
    QPoint label;
    // Scans down from the bottom of the axis rect, along its centre column, until selectTest
    // reports the axis label part.
    for (int y = plot->axisRect()->rect().bottom(); y < plot->height(); ++y) {
        QVariant part;
        const QPoint p(plot->axisRect()->rect().center().x(), y);
        if (plot->xAxis->selectTest(p, false, &part) >= 0 &&
            part.value<QCPAxis::SelectablePart>() == QCPAxis::spAxisLabel) {
            label = p;
            break;
        }
    }
    ASSERT_FALSE(label.isNull());
    click(plot, label);
    ASSERT_EQ(axisTitles.count(), 1);
    EXPECT_TRUE(axisTitles.at(0).at(0).toBool()) << "the X axis title";

    // A text follows the pointer while dragged; the chart does not pan meanwhile.
    const GraphView::Range before = chart.range();
    // 60 pixels right and 40 down move the text to a later time and a lower value, since pixel
    // rows grow downward. The range stays put and dragging has ended.
    drag(plot, text, text + QPoint(60, 40));
    EXPECT_GT(notes[2].x, tail.first);
    EXPECT_LT(notes[2].y, tail.second);
    EXPECT_DOUBLE_EQ(chart.range().xmin, before.xmin);
    EXPECT_FALSE(sub->dragging());

    // Escape leaves a two-click mode.
    sub->processMsg(6);
    ASSERT_EQ(sub->mode(), GraphWindowLogic::DrawLine);
    // The EscapeMode action returns the drawing mode to normal.
    sub->findChild<QAction*>("EscapeMode")->trigger();
    EXPECT_EQ(sub->mode(), GraphWindowLogic::NormalMouse);
}

// The bottom message line shows and hides with its text, and the point-moving counts write their
// own message there.
TEST_F(ProgramWindows, BottomMessageLine) {
    AppUserInteraction app(main.get());
    app.setBottomMessage("Graph 1 of 3");
    EXPECT_TRUE(main->bottomMessageShown());
    EXPECT_EQ(main->bottomMessage(), "Graph 1 of 3");
    main->setNrPts2move(480);
    main->setNrPtsMoved(120);
    // Counts of 480 points to move and 120 moved give this text.
    EXPECT_EQ(main->bottomMessage(), "120 points moved of 480");
    // An empty message hides the line.
    app.setBottomMessage("");
    EXPECT_FALSE(main->bottomMessageShown());
}

// QSettings is pointed at a temporary folder. The installation paths must be written as top-level
// keys, which QSettings files under [General], and not as a group named General, which would
// appear as [%General].
TEST(MainWindow, InstallationSettingsAreFiledUnderGeneral) {
    TempDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(dir.path()));
    MainWindow::recordInstallation("/opt/qn2");
    const std::string file = readBytes(dir.file("QuenloII/QuenloII.conf"));
    EXPECT_NE(file.find("[General]\nDrivers=/opt/qn2/drivers\nInstalled=/opt/qn2\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("%General"), std::string::npos) << file;
}

// Both windows carry the report items. The sub-graph's report takes the set name and graph title,
// exports as a PDF, fails with the path in its error when the folder is missing, and paints onto a
// PDF printer.
TEST_F(ProgramWindows, TestReportItemsWriteAndPrintTheReportPage) {
    ASSERT_TRUE(DataSetRegistry::openDataSet(rampSet("rep", true), true));
    const auto windows = graphWindows();
    ASSERT_EQ(windows.size(), 2u);
    for (GraphWindow* w : windows) {
        QAction* exportItem = w->menuAction("MenuExportTestReport");
        QAction* printItem = w->menuAction("MenuPrintTestReport");
        ASSERT_NE(exportItem, nullptr);
        ASSERT_NE(printItem, nullptr);
        EXPECT_EQ(exportItem->text(), "Export Test Report (PDF)...");
        EXPECT_EQ(printItem->text(), "Print Test Report...");
    }
    GraphWindow* sub = windows[1];
    const TestReport report = TestReportActions::reportOf(*sub);
    EXPECT_EQ(report.setName, "rep");
    EXPECT_EQ(report.graphTitle, "Column");
    std::string error;
    ASSERT_TRUE(TestReportActions::exportPdf(*sub, dir.file("rep.pdf"), error)) << error;
    // A PDF file starts with '%PDF-'.
    EXPECT_EQ(readBytes(dir.file("rep.pdf")).substr(0, 5), "%PDF-");
    EXPECT_FALSE(TestReportActions::exportPdf(*sub, dir.file("absent/rep.pdf"), error));
    EXPECT_NE(error.find("absent/rep.pdf"), std::string::npos) << error;

    // What the print preview prints: the same page on the printer.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("printed.pdf")));
    ASSERT_TRUE(TestReportPage::paint(printer, report));
    EXPECT_EQ(readBytes(dir.file("printed.pdf")).substr(0, 5), "%PDF-");
}

// Five inputs give four commands, so one of the Q and X keys chooses nothing. R chooses Retrieve,
// and the Analyze and ExitBtn actions choose their own commands.
TEST(IntroBox, KeysAndButtonsChooseTheirCommands) {
    IntroBox box(nullptr);
    QSignalSpy chosen(&box, &IntroBox::commandChosen);
    box.showCentred();
    EXPECT_EQ(box.windowTitle(), " Main Menu");
    QTest::keyClick(&box, Qt::Key_R);
    QTest::keyClick(&box, Qt::Key_Q);
    QTest::keyClick(&box, Qt::Key_X);
    box.findChild<QAction*>("Analyze")->trigger();
    box.findChild<QAction*>("ExitBtn")->trigger();
    ASSERT_EQ(chosen.count(), 4);
    EXPECT_EQ(chosen[0][0].value<IntroCommand>(), IntroCommand::Retrieve);
    EXPECT_EQ(chosen[1][0].value<IntroCommand>(), IntroCommand::Exit);
    EXPECT_EQ(chosen[2][0].value<IntroCommand>(), IntroCommand::Analyze);
    EXPECT_EQ(chosen[3][0].value<IntroCommand>(), IntroCommand::Exit);
    // The settings label carries its caption as a property.
    EXPECT_EQ(box.findChild<QLabel*>("lblChangeSettings")->property("caption").toString(),
              "Program QuenloII");
}

// The open dialog lists the one set in the folder and fills its fields when that set is selected.
// It accepts only letters and digits in the name and asks before opening.
TEST(OpenSetDialog, ShowsTheChosenSetAndOpensIt) {
    TempDir dir;
    ScriptedUserInteraction ui;
    const std::string set =
        DataSetFixture::write(dir.path(), "d1", std::vector<std::uint16_t>(100, 2000));
    // '[nl]' in the stored comment becomes a line break in the comment field.
    SettingsValues::writeIniStr(set, "settings", "FileComment", "line one[nl]line two");
    // An Errors value of T makes the file error label visible.
    SettingsValues::writeIniStr(set, "settings", "Errors", "T");
    OpenSetDialog d(nullptr);
    d.setFolder(dir.path());
    ASSERT_EQ(d.filList()->count(), 1);
    EXPECT_FALSE(d.cmdOpen()->isEnabled());
    d.filList()->setCurrentRow(0);
    EXPECT_EQ(d.txtNewName()->text(), "d1.qn2");
    EXPECT_EQ(d.txtShowComment()->toPlainText(), "line one\nline two");
    EXPECT_EQ(d.txtSerialNr()->text(), "1234");
    EXPECT_TRUE(d.lblFileError()->isVisibleTo(&d));
    EXPECT_TRUE(d.cmdOpen()->isEnabled());

    QTest::keyClick(d.txtNewName(), Qt::Key_Period);
    QTest::keyClick(d.txtNewName(), Qt::Key_Minus);
    EXPECT_EQ(d.txtNewName()->text(), "d1.qn2") << "only letters and digits can be typed";

    // Answering No to the question leaves no chosen file and Open enabled; answering Yes chooses
    // the set and accepts the dialog.
    ui.answerNo();
    d.clickOpen();
    EXPECT_TRUE(d.chosenSetFile().empty());
    EXPECT_TRUE(d.cmdOpen()->isEnabled()) << "a refused open enables Open again";
    ui.answerYes();
    d.clickOpen();
    EXPECT_EQ(d.chosenSetFile(), set);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // An empty name disables Open, and Return reports that a name needs more than one character.
    d.txtNewName()->clear();
    EXPECT_FALSE(d.cmdOpen()->isEnabled());
    QTest::keyClick(d.txtNewName(), Qt::Key_Return);
    EXPECT_EQ(ui.messages().back(), "File name must have more than one character.");
}

// The chart keeps drawing commands, not pixels; shown on screen it must look exactly as the same
// chart drawn through QCustomPlot's pixel buffers, overlay layer and cached labels included.
TEST(RecordedPlot, LooksAsThePixelBufferedChart) {
    // Builds the same chart in either plot: a 20000-point adaptive-sampled series with gaps, a
    // title row, a line, a label, a dashed selection rectangle and an overlay marker.
    const auto setUp = [](QCustomPlot& plot) {
        plot.resize(640, 480);
        plot.setPlottingHint(QCP::phCacheLabels, false); // as the recorded chart draws labels
        plot.setBackground(Qt::white);
        QCPGraph* graph = plot.addGraph();
        graph->setAdaptiveSampling(true);
        graph->setPen(QPen(QColor(0, 0, 160), 1));
        QVector<double> x, y;
        for (int i = 1; i <= 20000; ++i) {
            x.append(i * 1e-4);
            // Every 500th value is NaN, which gives gaps, and (i·7919 mod 13)·0.01 adds a jitter
            // of up to 0.12 over the rising trend.
            y.append(i % 500 == 0 ? std::nan("") : i * 3e-4 + (i * 7919 % 13) * 0.01);
        }
        graph->setData(x, y, true);
        plot.xAxis->setRange(0, 2);
        plot.yAxis->setRange(-1, 7);
        plot.plotLayout()->insertRow(0);
        plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, "Title"));
        auto* line = new QCPItemLine(&plot);
        line->setPen(QPen(Qt::red, 2));
        line->start->setCoords(0.5, 1);
        line->end->setCoords(1.5, 5);
        auto* label = new QCPItemText(&plot);
        label->position->setCoords(1.5, 5);
        label->setText("6500.0 m/s");
        plot.selectionRect()->setPen(QPen(Qt::DashLine));
        auto* marker = new QCPItemRect(&plot); // on the buffered overlay layer
        marker->setLayer("overlay");
        marker->topLeft->setCoords(0.2, 6);
        marker->bottomRight->setCoords(0.4, 4);
        marker->setBrush(QColor(120, 120, 200, 40));
        plot.replot();
        // Grabbed as RGB32, so pixels compare without alpha.
        return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    RecordedPlot recorded;
    QCustomPlot buffered;
    const QImage shown = setUp(recorded);
    const QImage reference = setUp(buffered);
    ASSERT_EQ(shown.size(), reference.size());
    // Drawn straight onto the background instead of onto a transparent buffer first, the edges
    // of smoothed lines may round a few levels differently; nothing else may differ.
    long differ = 0, ink = 0;
    // most is the largest channel difference at any pixel, differ counts the pixels that differ at
    // all, and ink counts the non-white pixels of the recorded chart.
    int most = 0;
    for (int row = 0; row < shown.height(); ++row) {
        for (int col = 0; col < shown.width(); ++col) {
            const QRgb a = shown.pixel(col, row), b = reference.pixel(col, row);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            most = std::max(most, d);
            differ += d > 0;
            ink += a != qRgb(255, 255, 255);
        }
    }
    EXPECT_GT(ink, 5000) << "the series, axes, items and texts are drawn";
    // No channel may differ by more than 8 levels anywhere.
    EXPECT_LE(most, 8) << differ << " of " << ink << " drawn pixels differ";
}

// The series is drawn from the graph's own arrays, a dense run as each pixel column's first,
// lowest, highest and last point; it must cover the pixels that drawing every point with
// QCustomPlot's own graph covers: each column's lowest and highest line pixel, the gaps of
// removed points and the single spikes in a dense run.
TEST(SeriesPlottable, CoversThePixelsOfQCustomPlotsGraph) {
    const struct {
        const char* name;
        long points;
        double from, to; // the key range shown
    } cases[] = {{"six points per pixel column", 3000, 0, 2},
                 {"fewer points than pixels", 300, 0, 2},
                 {"zoomed in", 200000, 0.9, 0.91}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x(static_cast<std::size_t>(c.points) + 1);
        std::vector<double> y(x.size());
        for (long i = 1; i <= c.points; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // x runs over (0, 2], and y rises 3 per unit with a jitter of (i·7919 mod 13)·0.02, up
            // to 0.24.
            x[k] = 2.0 * static_cast<double>(i) / static_cast<double>(c.points);
            y[k] = 3 * x[k] + static_cast<double>(i * 7919 % 13) * 0.02;
            // Every 97th point is a spike 2 above the line.
            if (i % 97 == 0) {
                y[k] += 2; // a spike
            }
            // i·300 / points runs from 0 to 300, and points where it is 7, 47, …, 287 are removed.
            // That gives eight runs of points / 300 samples each, ten samples per run for 3000
            // points.
            if ((i * 300 / c.points) % 40 == 7) {
                y[k] = Graph::RemovedMarker;
            }
        }
        const auto drawn = [&](bool own) {
            QCustomPlot plot;
            plot.resize(500, 300);
            plot.setViewport(QRect(0, 0, 500, 300)); // laid out at once, shown or not
            plot.setBackground(Qt::white);
            plot.xAxis->grid()->setVisible(false);
            plot.yAxis->grid()->setVisible(false);
            const QPen pen(QColor(0, 0, 160), 1);
            if (own) {
                auto* series = new SeriesPlottable(plot.xAxis, plot.yAxis);
                series->setPen(pen);
                // setSeries takes the 1-based arrays and the point count.
                series->setSeries(x, y, c.points);
            } else {
                QCPGraph* graph = plot.addGraph();
                graph->setPen(pen);
                graph->setAdaptiveSampling(false);
                for (long i = 1; i <= c.points; ++i) {
                    const double v = y[static_cast<std::size_t>(i)];
                    // The reference draws removed points as NaN gaps in QCPGraph.
                    graph->addData(x[static_cast<std::size_t>(i)],
                                   v == Graph::RemovedMarker ? std::nan("") : v);
                }
            }
            plot.xAxis->setRange(c.from, c.to);
            plot.yAxis->setRange(-1, 9);
            plot.replot();
            // The comparison box sits two pixels in from each side of the axis rect, clear of the
            // axis lines.
            const QRect inside = plot.axisRect()->rect().adjusted(2, 2, -2, -2);
            return std::make_pair(
                plot.toPixmap(500, 300).toImage().convertToFormat(QImage::Format_RGB32), inside);
        };
        const auto [own, box] = drawn(true);
        const auto [reference, same] = drawn(false);
        ASSERT_EQ(box, same);
        // Line pixels are those whose blue exceeds their red by more than 40; the pen is (0, 0,
        // 160) on white.
        const auto line = [](QRgb p) { return qBlue(p) > qRed(p) + 40; };
        int columns = 0, differ = 0;
        for (int col = box.left(); col <= box.right(); ++col) {
            // The first and last line rows of this column in each image, or −1 where there are
            // none.
            int top[2] = {-1, -1}, bottom[2] = {-1, -1};
            for (int row = box.top(); row <= box.bottom(); ++row) {
                for (int k = 0; k < 2; ++k) {
                    if (line((k == 0 ? own : reference).pixel(col, row))) {
                        top[k] = top[k] < 0 ? row : top[k];
                        bottom[k] = row;
                    }
                }
            }
            columns += top[1] >= 0;
            // A column differs if only one image has line in it, or if its top or bottom row is
            // more than a pixel apart between the images.
            differ += (top[0] < 0) != (top[1] < 0) || std::abs(top[0] - top[1]) > 1 ||
                      std::abs(bottom[0] - bottom[1]) > 1;
        }
        EXPECT_GT(columns, box.width() / 2) << "the line is drawn";
        // At most one column in 50 may differ.
        EXPECT_LE(differ, columns / 50) << differ << " of " << columns << " columns differ";
    }
}

// Covers removed points, annotations, the range, pictures in each format, printing and the
// clipboard of a bare chart adapter.
TEST(ChartAdapter, GapsAnnotationsAndPictures) {
    TempDir dir;
    ChartAdapter chart;
    chart.widget()->resize(640, 480);
    std::vector<double> x{0, 1, 2, 3, 4}, y{0, 1.0, -9999.19, 3.0, 4.0};
    // The arrays are 1-based: four points at indices 1 to 4, where −9999.19 at index 2 is a
    // removed point.
    chart.setSeries(x, y, 4);
    ASSERT_EQ(chart.pointCount(), 4);
    EXPECT_TRUE(std::isnan(chart.valueAt(2))) << "a removed point is a gap";
    EXPECT_EQ(chart.valueAt(3), 3.0);

    ChartState s;
    s.mainTitle = "Title";
    s.subTitle = "Sub";
    s.hasRange = true;
    s.xmin = 0.5;
    s.xmax = 4.5;
    s.ymin = -1;
    s.ymax = 5;
    s.annotations = {{43, 1, 1, "", 255}, {45, 3, 3, "", 255}, {0, 3, 3, "VOD = 6500.0 m/s", 0},
                     {0, 2, 2, " ", 0},   {37, 4, 4, "", 255}, {0, 1, 1, "", 0}};
    chart.setState(s);
    EXPECT_EQ(chart.widget()->itemCount(), 3) << "a line, a label and an arrow";
    EXPECT_DOUBLE_EQ(chart.range().xmin, 0.5);
    EXPECT_DOUBLE_EQ(chart.range().ymax, 5);

    const struct {
        const char* file;
        ChartAdapter::Format format;
    } pictures[] = {{"c.jpg", ChartAdapter::Format::Jpeg},
                    {"c.bmp", ChartAdapter::Format::Bmp},
                    {"c.png", ChartAdapter::Format::Png}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.file);
        ChartAdapter::Format f{};
        // The format is chosen from the file extension, and .gif has no format.
        ASSERT_TRUE(ChartAdapter::formatOfPath(p.file, f));
        EXPECT_EQ(f, p.format);
        ASSERT_TRUE(chart.save(dir.file(p.file), p.format, 800, 600));
        EXPECT_EQ(QImage(QString::fromStdString(dir.file(p.file))).size(), QSize(800, 600));
    }
    // SVG is written at 3600 × 5000; the file is only checked for '<svg' text.
    ASSERT_TRUE(chart.save(dir.file("c.svg"), ChartAdapter::Format::Svg, 3600, 5000));
    EXPECT_NE(readBytes(dir.file("c.svg")).find("<svg"), std::string::npos);
    ASSERT_TRUE(chart.save(dir.file("c.pdf"), ChartAdapter::Format::Pdf, 800, 600));
    EXPECT_EQ(readBytes(dir.file("c.pdf")).substr(0, 5), "%PDF-");
    ChartAdapter::Format f{};
    EXPECT_FALSE(ChartAdapter::formatOfPath("c.gif", f));

    // Printing needs no printer: a PDF file will do.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("printed.pdf")));
    ASSERT_TRUE(chart.printTo(printer));
    EXPECT_EQ(readBytes(dir.file("printed.pdf")).substr(0, 5), "%PDF-");

    // Copies carry the picture and, for JPEG, the 'image/jpeg' form; SVG copies carry
    // 'image/svg+xml'.
    ASSERT_TRUE(chart.copyToClipboard(ChartAdapter::Format::Jpeg, 768, 1024));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasImage());
    EXPECT_TRUE(mime->hasFormat("image/jpeg"));
    ASSERT_TRUE(chart.copyToClipboard(ChartAdapter::Format::Svg, 5000, 3600));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/svg+xml"));
}

} // namespace
