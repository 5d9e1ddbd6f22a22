/*
 * Checks GraphWindowLogic through FakeGraphWindow windows kept in a LogicGraphShell, on data sets
 * opened through DataSetRegistry. Ramp and model data sets are written into a temporary directory.
 * Palette messages, clicks and menu calls go to the window, and the tests check its range, mode,
 * annotations and logged shell calls. They also check what reaches the settings file, the plot
 * file and the scripted user interaction. Windows open in shell.windows in order, the channel
 * graph at 0 and a sub-graph at 1.
 */
#include "core/graphwindow/GraphWindowLogic.h"

#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"
#include "core/base/UserFolders.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/registry/ChartState.h"
#include "core/registry/DataSetRegistry.h"
#include "core/registry/PointPicking.h"
#include "core/testdata/Qn2TestData.h"

#include "tests/core/graph/FakeGraphWindow.h"
#include "tests/support/DataSetFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using GraphView::Range;
using Kind = GraphWindowView::ImageKind;
using Target = GraphWindowLogic::PictureTarget;

class GraphWindowTest : public ::testing::Test {
protected:
    // Keeps the documents folder inside the temporary directory. TearDown closes the data sets
    // before clearing the variable.
    void SetUp() override { ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1); }
    void TearDown() override {
        DataSetRegistry::closeAllDataSets();
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }

    // A rising recording of n samples at 1 MHz, the trigger at location 101; with a sub-graph
    // "Column" from 1 to 2 ms when asked.
    DataSet* openRamp(std::size_t n, bool withSubGraph) {
        file = DataSetFixture::writeRamp(dir.path(), n, withSubGraph);
        return open();
    }

    // Clears the windows left from an earlier opening, so the indices start at 0 again. Returns
    // the last data set opened, or null if opening fails.
    DataSet* open() {
        shell.windows.clear();
        if (!DataSetRegistry::openDataSet(file, true)) {
            return nullptr;
        }
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }

    FakeGraphWindow& window(std::size_t i) { return *shell.windows.at(i); }

    // The graph's arrays are used from 1 to plotCount, as the first test reads X()[1].
    // mouseClicked takes the index one lower with the value at that point.
    void click(FakeGraphWindow& w, long index) {
        const Graph& g = *w.graph();
        w.mouseClicked(g.X()[static_cast<std::size_t>(index)],
                       g.Y()[static_cast<std::size_t>(index)], index - 1);
    }

    // Parses from the first digit or minus sign, so "VOD = 6500.0 m/s" gives 6500. NAN if the
    // label has no number.
    static double numberIn(const std::string& label) {
        const auto at = label.find_first_of("-0123456789");
        return at == std::string::npos ? NAN : std::stod(label.substr(at));
    }

    // Counts exact matches in the shell log, so nested calls can be counted.
    long logged(const std::string& entry) const {
        return std::count(shell.log().begin(), shell.log().end(), entry);
    }

    TempDir dir;
    std::string file;
    ScriptedUserInteraction ui;
    LogicGraphShell shell;
};

// The plot file is written before opening, so the sub-graph starts from it rather than from
// defaults.
TEST_F(GraphWindowTest, FirstDisplayOfChannelGraphAndSubGraph) {
    // The sub-graph restores its titles and annotations from its plot file.
    std::vector<std::uint16_t> unused;
    ChartState saved;
    saved.mainTitle = "Saved main";
    saved.xAxisTitle = "Time (ms)";
    saved.annotations = {{0, 1.5, 2.0, "label", 0}};
    std::filesystem::create_directories(dir.path());
    ASSERT_TRUE(PlotFile::save(dir.file("T5.plot001"), saved));
    DataSet* ds = openRamp(5000, true);
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(shell.windows.size(), 2u);

    FakeGraphWindow& channel = window(0);
    const Graph& g = *ds->graph(1);
    const double x1 = g.X()[1], xn = g.X()[static_cast<std::size_t>(g.plotCount())];
    // The channel graph's range pads the X span by 3% on each side.
    EXPECT_DOUBLE_EQ(channel.currentRange().xmin, x1 - 0.03 * (xn - x1));
    EXPECT_DOUBLE_EQ(channel.currentRange().xmax, xn + 0.03 * (xn - x1));
    EXPECT_EQ(channel.caption(), "Original VOD");
    // Chart string 222 is the main title, 224 the X axis title and 225 the Y axis title.
    EXPECT_EQ(channel.chartString(222), "QuenloII VOD Data");
    EXPECT_EQ(channel.chartString(224), "Time (ms)");
    EXPECT_EQ(channel.chartString(225), "Distance (m)");
    EXPECT_FALSE(channel.screen().subGraphMenus);
    EXPECT_TRUE(channel.screen().vodMenus);
    EXPECT_TRUE(channel.screen().shown);
    EXPECT_EQ(channel.screen().shownState.mainTitle, "QuenloII VOD Data");
    // Before any zoom the history has no steps, and level 0 holds the starting range.
    EXPECT_EQ(channel.zoomHistory().count(), 0);
    EXPECT_DOUBLE_EQ(channel.zoomHistory().level(0).xmin, channel.currentRange().xmin);

    FakeGraphWindow& sub = window(1);
    // The sub-graph opens on its own 1 to 2 ms range with no padding.
    EXPECT_EQ(sub.currentRange().xmin, 1.0);
    EXPECT_EQ(sub.currentRange().xmax, 2.0);
    EXPECT_EQ(sub.caption(), "Column");
    EXPECT_TRUE(sub.screen().subGraphMenus);
    EXPECT_TRUE(sub.loadedFromPlotFile());
    EXPECT_EQ(sub.chartString(222), "Saved main");
    ASSERT_EQ(sub.chartState().annotations.size(), 1u);
    EXPECT_EQ(sub.screen().shownState.annotations.at(0).text, "label");
    EXPECT_EQ(sub.fileInfo(), file + "  VOD test  10.0 ohms/m");
}

// Message 2 enters drag zoom mode and selects the zoom tool.
TEST_F(GraphWindowTest, DragZoomPadsANarrowedYRangeAndUnzoomStepsBack) {
    ASSERT_NE(openRamp(5000, false), nullptr);
    FakeGraphWindow& w = window(0);
    const Range full = w.currentRange();

    DataSetRegistry::sendCurGraphMsg(2);
    EXPECT_TRUE(w.screen().dragZoom);
    EXPECT_EQ(shell.log().back(), "pressTool ZoomGraph");

    // A click without a drag zooms nothing and stays in zoom mode.
    w.zoomCompleted({1.0, 1.0, 0.5, 0.5});
    EXPECT_EQ(w.zoomHistory().count(), 0);
    EXPECT_TRUE(w.screen().dragZoom);

    const double span = full.ymax - full.ymin;
    // The Y span dragged is half the full one. The padding is 3% of the dragged span (span / 2) on
    // each side, while X is kept as dragged.
    const Range halved{0.5, 2.5, full.ymin + span / 4, full.ymax - span / 4};
    w.zoomCompleted(halved);
    const Range first = w.currentRange();
    EXPECT_DOUBLE_EQ(first.xmin, 0.5);
    EXPECT_DOUBLE_EQ(first.ymin, halved.ymin - 0.03 * (span / 2));
    EXPECT_DOUBLE_EQ(first.ymax, halved.ymax + 0.03 * (span / 2));
    EXPECT_FALSE(w.screen().dragZoom);
    EXPECT_TRUE(w.zoomed());
    EXPECT_EQ(w.zoomHistory().count(), 1);
    EXPECT_EQ(w.screen().statusTexts.back(), " Processing Zoom");
    EXPECT_FALSE(w.screen().statusVisible);
    EXPECT_EQ(shell.log().back(), "pressTool NormalMouse");

    // Narrowing X only keeps Y as dragged.
    w.menuZoom();
    w.zoomCompleted({1.0, 2.0, first.ymin, first.ymax});
    EXPECT_DOUBLE_EQ(w.currentRange().ymin, first.ymin);
    EXPECT_EQ(w.zoomHistory().count(), 2);

    const int uploads = w.screen().seriesUploads;
    // Unzoom goes back one level, uploads the series again and updates chart value 201 to the new
    // X minimum.
    w.unzoom();
    EXPECT_DOUBLE_EQ(w.currentRange().xmin, first.xmin);
    EXPECT_DOUBLE_EQ(w.currentRange().ymax, first.ymax);
    EXPECT_GT(w.screen().seriesUploads, uploads) << "unzoom replots";
    EXPECT_EQ(w.chartValue(201), first.xmin);

    w.menuZoom();
    w.zoomCompleted({1.2, 1.4, first.ymin, first.ymax});
    // Resetting to the full range clears the history. A later unzoom at level 0 shows no status
    // and keeps the range.
    w.resetToFullRange();
    EXPECT_EQ(w.zoomHistory().count(), 0);
    EXPECT_DOUBLE_EQ(w.currentRange().xmin, full.xmin);
    EXPECT_DOUBLE_EQ(w.currentRange().ymax, full.ymax);

    const std::size_t statuses = w.screen().statusTexts.size();
    w.unzoom();
    EXPECT_EQ(w.screen().statusTexts.size(), statuses) << "unzoom at level 0 does nothing";
    EXPECT_DOUBLE_EQ(w.currentRange().xmin, full.xmin);
}

TEST_F(GraphWindowTest, NestedActivationStopsAtDepthThree) {
    ASSERT_NE(openRamp(3000, false), nullptr);
    FakeGraphWindow& w = window(0);
    DataSetRegistry::sendCurGraphMsg(3);
    ASSERT_EQ(w.mode(), GraphWindowLogic::ShowDataValue);

    // Activating the window activates it again from inside, as making a graph current can.
    int nested = 0;
    // The fake view calls this hook when drag zoom is set. Activating the window reaches it, so
    // the activation calls itself from inside.
    w.screen().onDragZoom = [&] {
        ++nested;
        w.activated();
    };
    const long before = logged("setPickedPointsGraph 1 1");
    w.activated();
    w.screen().onDragZoom = nullptr;
    // The outer call and two nested ones each log once, then the fourth is refused. The depth is
    // back at 0 afterwards and the window is left in normal mode.
    EXPECT_EQ(logged("setPickedPointsGraph 1 1") - before, 3);
    EXPECT_EQ(GraphWindowLogic::activationDepth(), 0);
    EXPECT_EQ(w.mode(), GraphWindowLogic::NormalMouse);
    EXPECT_FALSE(w.pointSelection());
    EXPECT_EQ(shell.log().back(), "pressTool NormalMouse");

    // Afterwards a plain activation runs again.
    w.activated();
    EXPECT_EQ(logged("setPickedPointsGraph 1 1") - before, 4);
}

TEST_F(GraphWindowTest, PaletteMessagesEnterTheirModes) {
    ASSERT_NE(openRamp(3000, false), nullptr);
    FakeGraphWindow& w = window(0);
    const struct {
        long code;
        int mode;
        bool pointSelection;
        const char* prompt;
        const char* tool;
    } cases[] = {
        {3, GraphWindowLogic::ShowDataValue, true, "", "ShowDataValue"},
        {4, GraphWindowLogic::DrawArrow, false, "Click on the 2 endpoints of the arrow.",
         "DrawArrow"},
        {6, GraphWindowLogic::DrawLine, false, "Click on the 2 endpoints of the line.", "DrawLine"},
        {8, GraphWindowLogic::PlaceText, false, "Click on insertion point, then enter text.",
         "DrawText"},
        {9, GraphWindowLogic::VodRegression, true, "Click on 2 points to calculate the VOD.",
         "CalcVOD"},
        {10, GraphWindowLogic::Delay, true,
         "Click on 2 points.  The time between them will be shown.", "ShowDelay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ui.clear();
        DataSetRegistry::sendCurGraphMsg(c.code);
        EXPECT_EQ(w.mode(), c.mode);
        EXPECT_EQ(w.pointSelection(), c.pointSelection);
        EXPECT_EQ(w.screen().hotSpots, c.pointSelection);
        EXPECT_EQ(ui.lastOf(ScriptedUserInteraction::Kind::Message), c.prompt);
        EXPECT_EQ(shell.log().back(), std::string("pressTool ") + c.tool);
        EXPECT_EQ(DataSetRegistry::pointsBoxOpen(), c.pointSelection);

        // Message 1 returns to the normal mode and closes the points box.
        DataSetRegistry::sendCurGraphMsg(1);
        EXPECT_EQ(w.mode(), GraphWindowLogic::NormalMouse);
        EXPECT_FALSE(w.pointSelection());
        EXPECT_FALSE(w.screen().hotSpots);
        EXPECT_FALSE(DataSetRegistry::pointsBoxOpen());
        EXPECT_EQ(shell.log().back(), "pressTool NormalMouse");
    }
    // Message 7 prints and resets the palette; an unknown code does nothing.
    DataSetRegistry::sendCurGraphMsg(7);
    EXPECT_EQ(w.screen().prints, 1);
    DataSetRegistry::sendCurGraphMsg(99);
    EXPECT_EQ(w.mode(), GraphWindowLogic::NormalMouse);
}

TEST_F(GraphWindowTest, TwoClickVodOnAModelDetonation) {
    Qn2ModelParams p;
    // A model detonation over the probe with no noise, so the measured VOD should come out near
    // 6500 m/s.
    p.column = {{6.0, 6500.0}};
    p.noiseLsb = 0;
    file = Qn2TestData::writeDataSet(p, dir.path(), "Model").setFile;
    DataSet* ds = open();
    ASSERT_NE(ds, nullptr);
    FakeGraphWindow& w = window(0);
    // The front runs the probe from 1 ms to about 1.92 ms.
    w.menuZoom();
    // Zooming to 1 to 2 ms puts the front in view before the points are picked.
    w.zoomCompleted({1.0, 2.0, -1, 7});
    const Graph& g = *ds->graph(1);
    const long a = DataSetFixture::plottedIndexNear(g, 1.2),
               b = DataSetFixture::plottedIndexNear(g, 1.8);

    w.calculateVod2Points();
    EXPECT_EQ(ui.messages().back(), "Click on 2 points to calculate the VOD.");
    click(w, a);
    // Clicking the same point again is not counted as the second point, so the mode stays
    // Vod2Points.
    click(w, a);
    EXPECT_EQ(w.pickedCount(), 1) << "the same point twice does not count";
    EXPECT_EQ(w.mode(), GraphWindowLogic::Vod2Points);
    click(w, b);
    EXPECT_EQ(w.mode(), GraphWindowLogic::NormalMouse);
    EXPECT_FALSE(w.pointSelection());
    const auto& notes = w.chartState().annotations;
    // The result is a start (43, colour 255), an end (45) and a label (type 0, colour 0). The
    // label's value must be within 1% of 6500 and end in " m/s".
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].type, 43);
    EXPECT_EQ(notes[0].colour, 255);
    EXPECT_EQ(notes[1].type, 45);
    EXPECT_EQ(notes[2].type, 0);
    EXPECT_EQ(notes[2].colour, 0);
    EXPECT_EQ(notes[2].text.rfind("VOD = ", 0), 0u) << notes[2].text;
    EXPECT_NEAR(numberIn(notes[2].text), 6500, 65) << notes[2].text;
    EXPECT_EQ(notes[2].text.substr(notes[2].text.size() - 4), " m/s");

    // Message 9 fits a regression over the points between a and b. It must be within 20 of 6500,
    // and the label sits at b's X.
    DataSetRegistry::sendCurGraphMsg(9);
    click(w, a);
    click(w, b);
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_NEAR(numberIn(notes[5].text), 6500, 20) << notes[5].text;
    EXPECT_EQ(notes[5].x, g.X()[static_cast<std::size_t>(b)]);
}

TEST_F(GraphWindowTest, VodLabelsOnARescaledTimeAxisAreStillPerSecond) {
    // The same detonation with its time axis in seconds ("Change Time" factor 1000, unit "s").
    Qn2ModelParams p;
    p.column = {{6.0, 6500.0}};
    p.noiseLsb = 0;
    file = Qn2TestData::writeDataSet(p, dir.path(), "Model").setFile;
    // The settings make the time axis read in seconds with factor 1000 and unit "s". The VOD shown
    // must still be per second, and the line's end must lie on the data in that unit.
    SettingsValues::writeIniStr(file, "settings", "Change Time", "T");
    SettingsValues::writeIniStr(file, "settings", "Change Time Factor", "1000");
    SettingsValues::writeIniStr(file, "settings", "Change Time Units", "s");
    DataSet* ds = open();
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->timeUnits(), "s");
    FakeGraphWindow& w = window(0);
    w.menuZoom();
    w.zoomCompleted({0.001, 0.002, -1, 7});
    const Graph& g = *ds->graph(1);
    const long a = DataSetFixture::plottedIndexNear(g, 0.0012),
               b = DataSetFixture::plottedIndexNear(g, 0.0018);
    const auto& notes = w.chartState().annotations;
    for (const bool regression : {false, true}) {
        SCOPED_TRACE(regression ? "regression" : "two points");
        if (regression) {
            DataSetRegistry::sendCurGraphMsg(9);
        } else {
            w.calculateVod2Points();
        }
        click(w, a);
        click(w, b);
        ASSERT_FALSE(notes.empty());
        EXPECT_NEAR(numberIn(notes.back().text), 6500, 65) << notes.back().text;
        // The line's far end lies on the data, in the axis's own unit.
        const auto& end = notes[notes.size() - 2];
        EXPECT_NEAR(end.x, g.X()[static_cast<std::size_t>(b)], 1e-12);
        EXPECT_NEAR(end.y, g.Y()[static_cast<std::size_t>(b)], 0.01);
    }
    // The same from the points box's Point 1 and Point 2, with the statistics beside the result.
    DataSetRegistry::setCurGraph(DataSetRegistry::dataSetCount(), 1);
    PickedPointStore& store = PointPicking::store();
    for (const int n : {1, 2}) {
        const auto i = static_cast<std::size_t>(n == 1 ? a : b);
        ASSERT_TRUE(store.setClickedPoint(g.X()[i], g.Y()[i]));
        ASSERT_TRUE(store.copyClickedToPoint(n));
    }
    // Codes 61 and 62 compute from the stored points. The label must equal the store's result, and
    // its tip must equal the store's non-empty detail.
    for (const long code : {61L, 62L}) {
        SCOPED_TRACE(code);
        DataSetRegistry::sendCurGraphMsg(code);
        EXPECT_NEAR(numberIn(notes.back().text), 6500, 65) << notes.back().text;
        EXPECT_EQ(store.current()->result, notes.back().text);
        const auto& end = notes[notes.size() - 2];
        EXPECT_NEAR(end.x, g.X()[static_cast<std::size_t>(b)], 1e-12);
        EXPECT_NEAR(end.y, g.Y()[static_cast<std::size_t>(b)], 0.01);
        EXPECT_FALSE(store.current()->resultDetail.empty());
        EXPECT_EQ(notes.back().tip, store.current()->resultDetail);
    }
    // Resets the point-picking graph so the store does not refer to a closed set.
    PointPicking::setCurGraph(0, 0);
}

TEST_F(GraphWindowTest, DelayLinesArrowsAndTexts) {
    DataSet* ds = openRamp(3000, false);
    ASSERT_NE(ds, nullptr);
    FakeGraphWindow& w = window(0);
    const auto& notes = w.chartState().annotations;

    // At 1 MHz, indices 500 and 900 are 400 samples apart, so the delay is 0.4000 ms.
    DataSetRegistry::sendCurGraphMsg(10);
    click(w, 500);
    click(w, 900);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2].text, "T = 0.4000 ms");
    EXPECT_EQ(notes[0].y, notes[1].y) << "a time difference is drawn level";

    w.calculateDeltaY();
    click(w, 500);
    click(w, 900);
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes[5].text.rfind("Y = ", 0), 0u);
    EXPECT_EQ(notes[3].x, notes[4].x) << "a value difference is drawn upright";

    DataSetRegistry::sendCurGraphMsg(6);
    w.mouseClicked(1.0, 2.0, -1);
    // A line's first end adds nothing. The second adds a start 43 and an end 45 in colour 255.
    EXPECT_EQ(notes.size(), 6u) << "a line needs its second end";
    w.mouseClicked(3.0, 4.0, -1);
    ASSERT_EQ(notes.size(), 8u);
    EXPECT_EQ(notes[6].type, 43);
    EXPECT_EQ(notes[6].x, 1.0);
    EXPECT_EQ(notes[7].type, 45);
    EXPECT_EQ(notes[7].colour, 255);
    EXPECT_EQ(w.mode(), GraphWindowLogic::NormalMouse);

    DataSetRegistry::sendCurGraphMsg(4);
    w.mouseClicked(1.0, 2.0, -1);
    w.mouseClicked(3.0, 4.0, -1);
    ASSERT_EQ(notes.size(), 10u);
    // An arrow adds its tail as a " " text and its head with type 37.
    EXPECT_EQ(notes[8].text, " ");
    EXPECT_EQ(notes[9].type, 37);

    DataSetRegistry::sendCurGraphMsg(8);
    // The edit dialog opens on the new text; the person types its text and presses OK.
    shell.onEditDialog = [](int kind, long nr) {
        DataSetRegistry::sendCurGraphEdit({kind, nr, "Charge 2", 0, 0});
    };
    w.mouseClicked(2.5, 3.5, -1);
    shell.onEditDialog = nullptr;
    ASSERT_EQ(notes.size(), 11u);
    EXPECT_EQ(notes[10].text, "Charge 2");
    EXPECT_EQ(notes[10].x, 2.5);
    // Annotation numbers come from the graph's counter and are never reused.
    EXPECT_EQ(ds->getGraphIniValDefault(1, "NrAnnotations", 0), 11);
}

TEST_F(GraphWindowTest, SaveAsMakesASubGraphOfTheViewThatComesBack) {
    DataSet* ds = openRamp(5000, false);
    ASSERT_NE(ds, nullptr);
    FakeGraphWindow& w = window(0);

    // An empty title answer cancels the save with a message, and no graph is added.
    ui.answerText("");
    w.saveAs();
    EXPECT_EQ(ui.messages().back(), "Graph not saved.");
    EXPECT_EQ(ds->graphCount(), 1);
    EXPECT_EQ(ui.lastOf(ScriptedUserInteraction::Kind::Input),
              " Enter the title of the new graph.");
    const auto input = std::find_if(ui.shown().begin(), ui.shown().end(), [](const auto& s) {
        return s.kind == ScriptedUserInteraction::Kind::Input;
    });
    ASSERT_NE(input, ui.shown().end());
    EXPECT_EQ(input->title, "New Graph Name");

    // A zoomed view with one line saved as "Column A" must become a second graph. Its window
    // copies the view's range, the titles and the two annotations.
    w.menuZoom();
    w.zoomCompleted({1.0, 2.0, 0.1, 0.9});
    DataSetRegistry::sendCurGraphMsg(6);
    w.mouseClicked(1.2, 0.3, -1);
    w.mouseClicked(1.8, 0.7, -1);
    const Range view = w.currentRange();
    ui.answerText("Column A");
    w.saveAs();
    ASSERT_EQ(ds->graphCount(), 2);
    ASSERT_EQ(shell.windows.size(), 2u);
    FakeGraphWindow& sub = window(1);
    EXPECT_EQ(sub.caption(), "Column A");
    EXPECT_EQ(sub.currentRange().xmin, view.xmin);
    EXPECT_EQ(sub.currentRange().xmax, view.xmax);
    EXPECT_EQ(sub.chartString(222), "QuenloII VOD Data");
    EXPECT_EQ(sub.chartString(225), " Distance (m)");
    EXPECT_EQ(sub.chartState().annotations.size(), 2u);
    // After the new sub-graph opens, no plot file is left waiting to be loaded.
    EXPECT_TRUE(DataSetRegistry::plotFileToLoad().empty());
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "EventTitle", ""), "Column A");

    // Closing the sub-graph keeps its chart state for the next opening.
    sub.screen().unload();
    EXPECT_TRUE(sub.screen().closed);
    EXPECT_TRUE(ds->graph(2)->closedByUser());
    DataSetRegistry::closeAllDataSets();
    ds = open();
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(shell.windows.size(), 2u);
    FakeGraphWindow& again = window(1);
    EXPECT_EQ(again.caption(), "Column A");
    EXPECT_EQ(again.chartString(222), "QuenloII VOD Data");
    ASSERT_EQ(again.chartState().annotations.size(), 2u);
    EXPECT_EQ(again.chartState().annotations[1].x, 1.8);
    EXPECT_DOUBLE_EQ(again.currentRange().xmin, view.xmin);
}

TEST_F(GraphWindowTest, CloseDeleteAndRenameRules) {
    DataSet* ds = openRamp(5000, true);
    ASSERT_NE(ds, nullptr);
    FakeGraphWindow& channel = window(0);
    FakeGraphWindow& sub = window(1);

    // A channel graph refuses to unload or be deleted, and stays open.
    channel.screen().unload();
    EXPECT_FALSE(channel.screen().closed);
    EXPECT_EQ(ui.messages().back(), "Channel graphs cannot be closed.");
    channel.deleteThisGraph();
    EXPECT_EQ(ui.messages().back(), "Channel graphs cannot be deleted.");
    EXPECT_FALSE(channel.unloaded());

    ui.answerText("Renamed");
    sub.rename();
    EXPECT_EQ(sub.caption(), "Renamed");
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "EventTitle", ""), "Renamed");
    // An empty rename answer keeps the old caption.
    ui.answerText("");
    sub.rename();
    EXPECT_EQ(sub.caption(), "Renamed");

    // The plot name is read before the delete, because the delete removes that file and marks the
    // graph deleted in the settings.
    const std::string plot = ds->getEventPlotName(1);
    sub.deleteThisGraph();
    EXPECT_TRUE(sub.screen().closed);
    EXPECT_TRUE(SettingsValues::iniSettingTrue(file, "Event1", "Graph Deleted"));
    EXPECT_FALSE(std::filesystem::exists(plot)) << "a deleted graph is not saved again on unload";

    const std::size_t shown = ui.messages().size();
    // exitClose closes the channel graph and shows no message.
    channel.exitClose();
    EXPECT_TRUE(channel.screen().closed);
    EXPECT_EQ(ui.messages().size(), shown) << "the program closes a channel graph silently";
}

TEST_F(GraphWindowTest, PicturesAndTheirMessages) {
    DataSet* ds = openRamp(3000, false);
    ASSERT_NE(ds, nullptr);
    FakeGraphWindow& w = window(0);
    FakeGraphView& screen = w.screen();
    const std::string root = dir.file("T5_C1G01");

    // Picture files are named after the data set and graph, T5_C1G01 here. A JPEG is 1024 by 768
    // by default.
    w.picture(Target::File, Kind::Jpeg);
    ASSERT_EQ(screen.saved.size(), 1u);
    EXPECT_EQ(screen.saved[0].path, root + ".jpg");
    EXPECT_EQ(screen.saved[0].width, 1024);
    EXPECT_EQ(screen.saved[0].height, 768);
    EXPECT_EQ(ui.messages().back(), "Created file: \r\n" + root + ".jpg");

    // A width setting of 5000 still gives a 2000 by 1500 JPEG, keeping 4:3.
    UserFolders::writeConfigSetting("jpeg-w", "5000");
    w.picture(Target::File, Kind::Jpeg);
    EXPECT_EQ(screen.saved.back().width, 2000);
    EXPECT_EQ(screen.saved.back().height, 1500);

    // A vector file is 3600 wide, and its path also goes to the clipboard.
    w.picture(Target::File, Kind::Vector);
    EXPECT_EQ(screen.saved.back().path, root + ".svg");
    EXPECT_EQ(screen.saved.back().width, 3600);
    EXPECT_EQ(ui.clipboard(), root + ".svg");
    EXPECT_EQ(ui.messages().back(),
              "Created file: \r\n" + root +
                  ".svg\r\nThis name has been copied to the clipboard so it can be entered in a "
                  "File-Open dialog box.");

    // When saving fails, the message names the file that could not be made.
    screen.saveResult = false;
    w.picture(Target::File, Kind::Bitmap);
    EXPECT_EQ(screen.saved.back().width, 1024);
    EXPECT_EQ(ui.messages().back(), "Error : could not make file " + root + ".bmp");

    const struct {
        Kind kind;
        int width, height;
        const char* done;
    } clips[] = {{Kind::Vector, 5000, 3600, "MetaFile copied to clipboard"},
                 {Kind::Bitmap, 768, 1024, "Bitmap copied to clipboard"},
                 {Kind::Jpeg, 768, 1024, "Jpeg copied to clipboard"}};
    // Each kind is copied once with success and once with failure, and each result has its own
    // message.
    for (const auto& c : clips) {
        SCOPED_TRACE(c.done);
        screen.copyResult = true;
        w.picture(Target::Clipboard, c.kind);
        EXPECT_EQ(screen.copied.back().width, c.width);
        EXPECT_EQ(screen.copied.back().height, c.height);
        EXPECT_EQ(ui.messages().back(), c.done);
        screen.copyResult = false;
        w.picture(Target::Clipboard, c.kind);
        EXPECT_EQ(ui.messages().back(), "Error - could not copy to clipboard");
    }

    const std::size_t shown = ui.messages().size();
    screen.copyResult = true;
    w.copyGraph();
    // copyGraph shows nothing when the copy succeeds.
    EXPECT_EQ(ui.messages().size(), shown) << "Copy Graph reports only failures";
    screen.printResult = false;
    w.print();
    EXPECT_EQ(ui.messages().back(), "Error - Cannot print graph.");
    w.setPrintPreviewMode(2);
    EXPECT_EQ(screen.preview, 2);
}

} // namespace

namespace {

TEST_F(GraphWindowTest, DataExportsAndNegativeChangeRemovalFromTheMenus) {
    DataSet* ds = openRamp(5000, true);
    ASSERT_NE(ds, nullptr);
    FakeGraphWindow& channel = window(0);
    FakeGraphWindow& sub = window(1);

    // The channel graph refuses the removal and asks for a sub-graph.
    channel.removeNegativeDistanceChanges();
    EXPECT_EQ(ui.messages().back(), "This function can not be used with an Original graph.\r\n"
                                    "Save as a Sub-Graph and try again.");

    // The ramp only rises: nothing to remove.
    sub.removeNegativeDistanceChanges();
    EXPECT_EQ(ui.messages().back(), "No negative distance changes found.");

    // Two dips, then the person declines, then agrees.
    const long first = ds->locationOfTime(1.2);
    double high = 0;
    ASSERT_TRUE(ds->locationValue(2, first, high));
    ds->storeMovedPtAtLocation(2, first + 1, high - 0.5);
    ds->storeMovedPtAtLocation(2, first + 2, high - 0.25);
    // Answering No leaves the dips in place. Yes raises both points to the value before them.
    ui.answerNo();
    sub.removeNegativeDistanceChanges();
    EXPECT_EQ(ui.lastOf(ScriptedUserInteraction::Kind::YesNo),
              "Removing Negative Distance Changes will require moving 2 points. Continue?");
    double v = 0;
    ASSERT_TRUE(ds->locationValue(2, first + 1, v));
    EXPECT_EQ(v, high - 0.5);
    ui.answerYes();
    sub.removeNegativeDistanceChanges();
    ASSERT_TRUE(ds->locationValue(2, first + 1, v));
    EXPECT_EQ(v, high);
    ASSERT_TRUE(ds->locationValue(2, first + 2, v));
    EXPECT_EQ(v, high);

    // Copy Y Data covers the X range in view, one value a line.
    sub.copyData(1);
    EXPECT_EQ(ui.messages().back(), "Data copied to clipboard");
    const std::string& text = ui.clipboard();
    EXPECT_EQ(static_cast<long>(std::count(text.begin(), text.end(), '\n')),
              ds->locationOfTime(sub.currentRange().xmax) -
                  ds->locationOfTime(sub.currentRange().xmin) + 1);

    // The data file is named after the data set, channel and graph, and its path is put on the
    // clipboard.
    sub.makeDataFile();
    EXPECT_TRUE(std::filesystem::exists(dir.file("T5_Ch1G02.txt")));
    EXPECT_EQ(ui.clipboard(), dir.file("T5_Ch1G02.txt"));
}

} // namespace

namespace {

TEST_F(GraphWindowTest, RemovingAndMovingBadPointsByClicks) {
    DataSet* ds = openRamp(5000, true);
    ASSERT_NE(ds, nullptr);
    FakeGraphWindow& channel = window(0);
    FakeGraphWindow& sub = window(1);
    // Both functions refuse on a channel graph.
    channel.removeBadDataPoints();
    EXPECT_EQ(ui.messages().back(), "This function is unavailabe in an Orignal graph.\r\n"
                                    "Save as a Sub-graph and try again.");
    channel.moveBadDataPoints();
    EXPECT_EQ(ui.messages().back(), "This function is unavailable in an Original graph.\r\n"
                                    "Save as a Sub-graph and try again.");

    Graph& g = *sub.graph();
    const long removedIndex = DataSetFixture::plottedIndexNear(g, 1.5);
    const double removedTime = g.X()[static_cast<std::size_t>(removedIndex)];
    // In remove mode a click marks that point with RemovedMarker in the graph and marks its
    // location removed in the data set.
    sub.removeBadDataPoints();
    EXPECT_EQ(sub.mode(), GraphWindowLogic::RemoveBadPoint);
    click(sub, removedIndex);
    EXPECT_EQ(g.Y()[static_cast<std::size_t>(removedIndex)], Graph::RemovedMarker);
    EXPECT_TRUE(ds->locationRemoved(2, ds->locationOfTime(removedTime)));

    const long movedIndex = DataSetFixture::plottedIndexNear(g, 1.7);
    const double movedTime = g.X()[static_cast<std::size_t>(movedIndex)];
    sub.moveBadDataPoints();
    // The first click picks the point and waits for a value. The next click's Y (42.5) becomes the
    // point's value, whatever its X. The mode then returns to MoveBadPoint for the next point.
    click(sub, movedIndex);
    EXPECT_EQ(sub.mode(), GraphWindowLogic::MoveBadPointValue);
    sub.mouseClicked(1.2, 42.5, -1); // anywhere: only the value counts
    EXPECT_EQ(sub.mode(), GraphWindowLogic::MoveBadPoint);
    double v = 0;
    ASSERT_TRUE(ds->locationValue(2, ds->locationOfTime(movedTime), v));
    EXPECT_EQ(v, 42.5);
    // Each change counts once in the event's Moved and Removed settings.
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "Moved", ""), "1");
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "Removed", ""), "1");
}

} // namespace
