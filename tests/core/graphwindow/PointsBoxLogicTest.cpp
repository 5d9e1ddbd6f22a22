/*
 * Exercises the points box and the picked-point store that sits behind it: the store keeps one
 * cell per graph of each open data set, and the box logic reads and writes that store through
 * PointPicking. Each button first checks that the current cell's points are set, and only then
 * sends a code. The code goes through a callback that the fixture records before it forwards the
 * code to DataSetRegistry. The windows are FakeGraphWindow objects from LogicGraphShell, so tests
 * can read their annotations, ranges and zoom history. The store is static, so TearDown resets the
 * current graph to one with no cell.
 */
#include "core/registry/PointPicking.h"
#include "core/graphwindow/PointsBoxLogic.h"

#include "core/analysis/GraphVodAnalysis.h"
#include "core/analysis/TwoPointCalc.h"
#include "core/dataset/DataSet.h"
#include "core/graph/TwoPointTexts.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"
#include "core/testdata/Qn2TestData.h"

#include "tests/core/graph/FakeGraphWindow.h"
#include "tests/support/DataSetFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Kind = ScriptedUserInteraction::Kind;

// The box's window, recorded.
struct FakePointsBoxView : PointsBoxView {
    void setClickedText(const std::string& t) override { clicked = t; }
    // n is 1-based. at() throws std::out_of_range for anything but 1 or 2, so a stray point number
    // fails the test at once instead of writing past the vector.
    void setSelectedText(int n, const std::string& t) override { selected.at(n - 1) = t; }
    void setPeakInfoText(const std::string& t) override { peak = t; }
    void setResultDetailText(const std::string& t) override { detail = t; }
    void showBox() override { visible = true; }
    void hideBox() override { visible = false; }
    bool boxVisible() const override { return visible; }
    std::string clicked, peak, detail;
    std::vector<std::string> selected{"", ""};
    bool visible = false;
};

// Note the argument order: store.setCurGraph takes the graph first and the data set second, while
// DataSetRegistry::setCurGraph further down takes the data set first.
TEST(PickedPointStore, CellsForGraphs1To127OfDataSets1To64Only) {
    PickedPointStore store;
    const struct {
        long graph, dataSet;
        bool cell;
    } cases[] = {{1, 1, true},    {127, 64, true},  {127, 1, true}, {1, 64, true},
                 {128, 1, false}, {1, 65, false},   {0, 1, false},  {1, 0, false},
                 {-1, -1, false}, {200, 200, false}};
    // Every case runs the whole API, so a single out-of-range bound shows up as a mismatch on each
    // accessor, not just on curHasCell.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.graph) + " of " + std::to_string(c.dataSet));
        store.setCurGraph(c.graph, c.dataSet);
        EXPECT_EQ(store.curHasCell(), c.cell);
        EXPECT_EQ(store.setClickedPoint(1.5, 2.5), c.cell);
        double t = 0, v = 0;
        EXPECT_EQ(store.getClickedPoint(t, v), c.cell);
        // t is preset to 0, so this checks that a refused read leaves its output untouched rather
        // than filling it from a neighbouring cell.
        EXPECT_EQ(t, c.cell ? 1.5 : 0.0) << "nothing is read from outside the table";
        EXPECT_EQ(store.copyClickedToPoint(1), c.cell);
        EXPECT_EQ(store.copyClickedToPoint(2), c.cell);
        double t1 = 0, y1 = 0, t2 = 0, y2 = 0;
        EXPECT_EQ(store.getTwoPoints(t1, y1, t2, y2), c.cell);
        EXPECT_EQ(store.setCurResult("r"), c.cell);
        EXPECT_EQ(store.current() != nullptr, c.cell);
    }
    // Each cell is its own: graph 2 of data set 1 and graph 1 of data set 2 do not meet.
    store.clear();
    // The clicked point is written to graph 2 of data set 1, and the read is then made from graph
    // 1 of data set 2. If the index were built as graph + dataSet, both would land in one cell and
    // the read would succeed.
    store.setCurGraph(2, 1);
    store.setClickedPoint(7, 8);
    store.setCurGraph(1, 2);
    double t = 0, v = 0;
    EXPECT_FALSE(store.getClickedPoint(t, v));
    EXPECT_TRUE(store.cell(2, 1)->hasClickedPoint);
    EXPECT_FALSE(store.copyClickedToPoint(1)) << "no clicked point in this cell";
    // Only points 1 and 2 exist; point 3 is refused even though this cell has no clicked point
    // anyway.
    EXPECT_FALSE(store.copyClickedToPoint(3));
    store.clear();
    EXPECT_FALSE(store.cell(2, 1)->hasClickedPoint);
}

TEST(PointPicking, TextsOfTheBoxAndOfCopy) {
    // The clicked text shows the time with four decimals and the value as "3.25000".
    EXPECT_EQ(PointPicking::clickedPointText(10.5, 3.25), "10.5000,3.25000");
    // The selected text gives the value six decimals ("3.250000"), so the two forms are not
    // interchangeable.
    EXPECT_EQ(PointPicking::selectedPointText(10.5, 3.25), "10.5000,3.250000");
    // The value rounds to six decimals (…6789|15 gives …678920). The tiny negative time rounds to
    // four decimals and prints as "0.0000" with no minus sign.
    EXPECT_EQ(PointPicking::selectedPointText(-0.00004, 1234.5678915), "0.0000,1234.567892");

    PickedPointStore& s = PointPicking::store();
    s.clear();
    s.setCurGraph(1, 1);
    // With no point clicked, the time and value are empty, but the unit suffixes and CRLF framing
    // are still written.
    EXPECT_EQ(PointPicking::copyPointInfo("m"), "\r\n ms,  m\r\n") << "nothing clicked";
    s.setClickedPoint(10.5, 3.25);
    // Before Point 1 is set, Copy shows the clicked point in its clicked form.
    EXPECT_EQ(PointPicking::copyPointInfo("m"), "\r\n10.5000 ms, 3.25000 m\r\n");
    s.copyClickedToPoint(1);
    s.setCurResult("T = 2.0000 ms");
    // Once Point 1 and a result are set, the text lists Point 1 and Point 2 in the six-decimal
    // selected form, followed by the result line.
    EXPECT_EQ(PointPicking::copyPointInfo("m"),
              "\r\n10.5000 ms, 3.250000 m\r\n ms,  m\r\nT = 2.0000 ms\r\n")
        << "an unset Point 2 gives empty texts";
    s.setClickedPoint(12.5, 5);
    s.copyClickedToPoint(2);
    EXPECT_EQ(PointPicking::copyPointInfo("ft"),
              "\r\n10.5000 ms, 3.250000 ft\r\n12.5000 ms, 5.000000 ft\r\nT = 2.0000 ms\r\n");
    // A result's statistics follow it, a line each, whatever line breaks they came with.
    s.setCurResult("VOD = 875.0 m/s", "Quantisation bound \xC2\xB1 4.1\r\nWarning\n");
    // The detail's bare "\n" before "Warning" comes out as "\r\n", and the trailing newline gives
    // no extra empty line.
    EXPECT_EQ(PointPicking::copyPointInfo("ft"), "\r\n10.5000 ms, 3.250000 ft\r\n12.5000 ms, 5.000000 "
                                            "ft\r\nVOD = 875.0 m/s\r\nQuantisation bound "
                                            "\xC2\xB1 4.1\r\nWarning\r\n");
    s.setCurResult("T = 2.0000 ms");
    // setCurResult with one argument resets resultDetail; it does not keep the previous one.
    EXPECT_EQ(s.current()->resultDetail, "") << "a new result drops the old statistics";
    // Graph 128 has no cell, so Copy falls back to the same empty framing as "nothing clicked".
    s.setCurGraph(128, 1);
    EXPECT_EQ(PointPicking::copyPointInfo("m"), "\r\n ms,  m\r\n");
    s.clear();
}

// The box over an open data set of known VOD, with the real window logic behind it.
class PointsBoxTest : public ::testing::Test {
protected:
    // The documents directory is pointed into the temporary directory, so anything resolving that
    // variable writes under dir. The box is opened here, so every test starts with it visible.
    void SetUp() override {
        ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
        box.openPointsBox();
    }
    void TearDown() override {
        DataSetRegistry::closeAllDataSets();
        // Graph 0 has no cell, so the static store has no current cell between tests, whatever the
        // previous test picked.
        PointPicking::setCurGraph(0, 0);
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }

    // A ramp set (n samples, rising 2000 steps over the recording) with a sub-graph from 1 to
    // 2 ms; graph 1 current.
    DataSet* openRamp(std::size_t n) {
        // Per the comment above, the ramp file carries a sub-graph from 1 to 2 ms.
        file = DataSetFixture::writeRamp(dir.path(), n, true);
        return open();
    }
    DataSet* open() {
        // The windows list is emptied first so that index 0 is the first window of the data set
        // just opened.
        shell.windows.clear();
        if (!DataSetRegistry::openDataSet(file, true)) {
            return nullptr;
        }
        // Data sets are numbered from 1, so the count is the index of the one opened last.
        DataSet* ds = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
        DataSetRegistry::setCurGraph(DataSetRegistry::dataSetCount(), 1);
        return ds;
    }
    void pick(double t, double v, int n) {
        // The order matters: selectPt copies the clicked point into Point n, and without a clicked
        // point it only shows NoClickedPoint.
        PointPicking::store().setClickedPoint(t, v);
        box.showClickedPoint();
        box.selectPt(n);
    }
    // fromEnd counts back from the newest annotation (0 is the last). The 2-point functions add
    // markers at both points and then the label, so the label is 0, the Point 2 marker is 1 and
    // the Point 1 marker is 2.
    const ChartAnnotation& note(FakeGraphWindow& w, std::size_t fromEnd) {
        const auto& a = w.chartState().annotations;
        return a.at(a.size() - 1 - fromEnd);
    }

    TempDir dir;
    std::string file;
    ScriptedUserInteraction ui;
    LogicGraphShell shell;
    FakePointsBoxView view;
    std::vector<long> sent;
    // Each sent code is recorded before it is forwarded, so tests can check both which code was
    // sent and its effect on the window.
    PointsBoxLogic box{view, [this](long code) {
                           sent.push_back(code);
                           DataSetRegistry::sendCurGraphMsg(code);
                       }};
};

// Only Point 1 is set first. Every function then refuses with BothPointsNeeded and sends nothing;
// once Point 2 is picked, each sends exactly its own code.
TEST_F(PointsBoxTest, ButtonsCheckTheirPointsBeforeSending) {
    ASSERT_NE(openRamp(3000), nullptr);
    struct Case {
        const char* name;
        void (PointsBoxLogic::*press)();
        long code;
    };
    const Case cases[] = {{"cmdDeltaT", &PointsBoxLogic::deltaT, 63},
                          {"cmdDeltaY", &PointsBoxLogic::deltaY, 64},
                          {"cmdAvg", &PointsBoxLogic::avg, 65},
                          {"cmdVod2pt", &PointsBoxLogic::vod2pt, 61},
                          {"cmdVodLR", &PointsBoxLogic::leastSquaresVod, 62}};

    // Point 1 without a clicked point: the message, and Point 1 stays unset.
    box.selectPt(1);
    // selectPt with no clicked point does not set Point 1 and leaves its box text empty.
    EXPECT_EQ(ui.messages().back(), PointsBoxLogic::NoClickedPoint);
    EXPECT_FALSE(PointPicking::store().current()->pt1Set);
    EXPECT_EQ(view.selected[0], "");

    pick(1.25, 0.5, 1);
    EXPECT_EQ(view.selected[0], "1.2500,0.500000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        (box.*c.press)();
        // The messages are compared as a whole list, so each press must show exactly one message.
        EXPECT_EQ(ui.messages(), std::vector<std::string>{PointsBoxLogic::BothPointsNeeded});
        EXPECT_TRUE(sent.empty());
    }
    ui.clear();
    box.impulsePt1toPt2();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{PointsBoxLogic::BothPointsNeeded});
    // The refusal comes before the Yes/No question, so no question is asked while a point is
    // missing.
    EXPECT_TRUE(ui.texts(Kind::YesNo).empty()) << "no question before both points are set";

    pick(1.75, 0.75, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        (box.*c.press)();
        EXPECT_EQ(sent, std::vector<long>{c.code});
    }
    // Impulse asks one Yes/No question titled "Impulse", and the answer picks between two codes:
    // Yes sends 68, No sends 66.
    for (bool yes : {true, false}) {
        sent.clear();
        ui.clear();
        yes ? ui.answerYes() : ui.answerNo();
        box.impulsePt1toPt2();
        EXPECT_EQ(ui.lastOf(Kind::YesNo), "Stop at first time Y=0?");
        const auto asked = std::find_if(ui.shown().begin(), ui.shown().end(),
                                        [](const auto& x) { return x.kind == Kind::YesNo; });
        ASSERT_NE(asked, ui.shown().end());
        EXPECT_EQ(asked->title, "Impulse");
        EXPECT_EQ(sent, std::vector<long>{yes ? 68 : 66});
    }
}

// 300000 samples make the recording long enough that the zoomed X range is narrower than the
// current one.
TEST_F(PointsBoxTest, ZmPtNeedsAClickedPointAndIsTheNextZoomLevel) {
    ASSERT_NE(openRamp(300000), nullptr);
    FakeGraphWindow& w = *shell.windows.at(0);
    box.zoom();
    // With no clicked point, ZmPt shows two messages in this order and sends nothing.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{PointsBoxLogic::NoClickedPoint,
                                                       PointsBoxLogic::ClickAPointFirst}));
    EXPECT_TRUE(sent.empty());

    const GraphView::Range before = w.currentRange();
    const int uploads = w.screen().seriesUploads;
    // setClickedPoint is called directly, so zoom reads the store itself and not the box's texts.
    PointPicking::store().setClickedPoint(100, 20);
    box.zoom();
    EXPECT_EQ(sent, std::vector<long>{73});
    const GraphView::Range r = w.currentRange();
    // The new X range is centred on the clicked time, 100 ± 0.16, which gives 99.84 to 100.16.
    EXPECT_NEAR(r.xmin, 99.84, 1e-12);
    EXPECT_NEAR(r.xmax, 100.16, 1e-12);
    // For a value of 20 the Y range is -5 to 33, which contains the clicked value.
    EXPECT_EQ(r.ymin, -5);
    EXPECT_NEAR(r.ymax, 33, 1e-12);
    EXPECT_GT(w.screen().seriesUploads, uploads) << "the X range is replotted";
    EXPECT_EQ(w.zoomHistory().count(), 1);
    EXPECT_EQ(w.zoomHistory().current().xmin, r.xmin);
    // Zoom pushes one entry onto the window's history, so a single unzoom brings back the range
    // from before.
    w.unzoom();
    EXPECT_DOUBLE_EQ(w.currentRange().xmin, before.xmin);

    // Far below zero the range is turned so that it still holds the point.
    PointPicking::store().setClickedPoint(2, -20);
    // With a value of -20, the expected Y range moves down so that ymin lies below the point and
    // the range stays non-empty.
    box.zoom();
    EXPECT_LT(w.currentRange().ymin, -20);
    EXPECT_GT(w.currentRange().ymax, w.currentRange().ymin);
}

// Point 1 is (10.5, 3.25) and Point 2 is (12.5, 5.0). Delta T is 12.5 − 10.5 = 2 ms, Delta Y is
// 5.0 − 3.25 = 1.75 m, and the VOD is 1.75 m / 2 ms = 875 m/s.
TEST_F(PointsBoxTest, FunctionsOnPoint1AndPoint2DrawAndStoreTheirResult) {
    DataSet* ds = openRamp(3000);
    ASSERT_NE(ds, nullptr);
    FakeGraphWindow& w = *shell.windows.at(0);
    pick(10.5, 3.25, 1);
    pick(12.5, 5.0, 2);

    const struct {
        void (PointsBoxLogic::*press)();
        std::string text;
        double x1, y1, x2, y2;
    } cases[] = {
        {&PointsBoxLogic::deltaT, "T = 2.0000 ms", 10.5, 3.25, 12.5, 3.25},
        {&PointsBoxLogic::deltaY, "Y = 1.7500 m", 10.5, 3.25, 10.5, 5.0},
        {&PointsBoxLogic::vod2pt, "VOD = 875.0 m/s", 10.5, 3.25, 12.5, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each function is expected to return the window to NormalMouse, so each is started from
        // mode 3 to show that change.
        DataSetRegistry::sendCurGraphMsg(3); // a mode that the function leaves
        (box.*c.press)();
        EXPECT_EQ(note(w, 0).text, c.text);
        EXPECT_EQ(note(w, 0).colour, 0);
        // The second marker's coordinates depend on the function: Delta T draws it at (x2, y1),
        // Delta Y at (x1, y2), and VOD at Point 2 itself.
        EXPECT_EQ(note(w, 2).type, 43);
        EXPECT_EQ(note(w, 2).colour, 255);
        EXPECT_EQ(note(w, 2).x, c.x1);
        EXPECT_EQ(note(w, 2).y, c.y1);
        EXPECT_EQ(note(w, 1).type, 45);
        EXPECT_EQ(note(w, 1).x, c.x2);
        EXPECT_EQ(note(w, 1).y, c.y2);
        EXPECT_EQ(PointPicking::store().current()->result, c.text);
        EXPECT_EQ(view.peak, c.text) << "the box shows the result";
        // Points past the recording's end: no samples, so no statistics beside the result.
        EXPECT_EQ(view.detail, "");
        EXPECT_EQ(w.mode(), GraphWindowLogic::NormalMouse);
    }
    // The same points in reverse give the same VOD.
    pick(10.5, 3.25, 2);
    // Swapping the points negates both differences: (3.25 − 5.0) / (10.5 − 12.5) still gives 875.
    pick(12.5, 5.0, 1);
    box.vod2pt();
    EXPECT_EQ(note(w, 0).text, "VOD = 875.0 m/s");

    // The average over the ramp's samples, labelled in red along the average.
    pick(1.0, 0, 1);
    pick(2.0, 0, 2);
    // The expected label is rebuilt with TwoPointCalc and TwoPointTexts from the same interval, so
    // the test checks the wiring and not the averaging itself.
    box.avg();
    double avg = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    bool ok = false;
    TwoPointCalc::getAverage(*ds, 1, 1.0, 2.0, avg, ok, x1, x2, y1, y2, false);
    ASSERT_TRUE(ok);
    EXPECT_EQ(note(w, 0).text, TwoPointTexts::averageText(x1, y1, x2, y2, avg));
    EXPECT_EQ(note(w, 0).colour, 255);
    EXPECT_EQ(note(w, 1).y, avg);
    EXPECT_EQ(note(w, 1).x, 1.0) << "drawn from Point 2 to Point 1";

    // Both points on one sample: no average, only the message.
    pick(1.0, 0, 2);
    // The count is taken before the failing call, so any annotation that call added would change
    // it.
    const std::size_t count = w.chartState().annotations.size();
    box.avg();
    EXPECT_EQ(ui.messages().back(), TwoPointTexts::AverageFailed);
    EXPECT_EQ(w.chartState().annotations.size(), count);

    // The integral is for sub-graphs.
    pick(2.0, 0, 2);
    // Graph 1 is the full recording and not a sub-graph, so the integral refuses and draws
    // nothing.
    ui.answerNo();
    box.impulsePt1toPt2();
    EXPECT_EQ(ui.messages().back(), TwoPointTexts::SubGraphsOnly);
    EXPECT_EQ(w.chartState().annotations.size(), count);
}

// Builds a data set with one event graph from 0.5 to 2.5 ms, so it opens with a second window. The
// regression, integral and 2-point VOD are then run on that sub-graph.
TEST_F(PointsBoxTest, RegressionAndIntegralOnASubGraph) {
    Qn2ModelParams p;
    // noiseLsb of 0 removes noise, so the regression slope can be held to within 20 of 6500.
    p.column = {{6.0, 6500.0}};
    p.noiseLsb = 0;
    file = Qn2TestData::writeDataSet(p, dir.path(), "Model").setFile;
    // NrEventGraphs must agree with the single Event1 section added below for the sub-graph window
    // to open.
    SettingsValues::writeIniStr(file, "settings", "NrEventGraphs", "1");
    DataSetFixture::addSection(file, "Event1",
                               {{"StartTimeInMilliSec", "0.5"},
                                {"EndTimeMilliSec", "2.5"},
                                {"EventTitle", "Column"},
                                {"NrAnnotations", "0"}});
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(shell.windows.size(), 2u);
    FakeGraphWindow& sub = *shell.windows.at(1);
    // Data set 1, graph 2, which is the sub-graph in window 1.
    DataSetRegistry::setCurGraph(1, 2);

    pick(1.2, 0, 1);
    pick(1.8, 0, 2);
    box.leastSquaresVod();
    const std::string label = note(sub, 0).text;
    // std::stod reads the leading number of the label and stops at " m/s".
    EXPECT_NEAR(std::stod(label), 6500, 20) << label;
    EXPECT_EQ(label.substr(label.size() - 4), " m/s");
    EXPECT_EQ(PointPicking::store().current()->result, label);
    bool ok = false;
    double average = 0, slope = 0, intercept = 0;
    TwoPointCalc::getSlopeInterceptAverage(*DataSetRegistry::dataSet(1), ok, 1.2, 1.8, 2, average, slope,
                                           intercept);
    ASSERT_TRUE(ok);
    // The line's end markers are placed on the fitted line at the two picked times, not at the
    // picked values, which were both 0.
    EXPECT_DOUBLE_EQ(note(sub, 2).y, slope * 1.2 + intercept) << "the line lies on the regression";
    EXPECT_DOUBLE_EQ(note(sub, 1).y, slope * 1.8 + intercept);
    // The statistics of the same regression beside the result, and after it in Copy.
    const auto stats = GraphVodAnalysis::regression(*DataSetRegistry::dataSet(1), 2, 1.2, 1.8);
    ASSERT_TRUE(stats.ok);
    const std::string line = GraphVodAnalysis::statisticsText(stats, "m");
    EXPECT_EQ(view.peak, label) << "the result text stays as it is";
    // rfind(…, 0) == 0 checks for a prefix: the detail must begin with the statistics line and a
    // newline.
    EXPECT_EQ(view.detail.rfind(line + "\n", 0), 0u) << view.detail;
    EXPECT_NE(view.detail.find("steady"), std::string::npos) << view.detail;
    box.copy();
    const std::string copied = ui.clipboard();
    // In the copied text the statistics line follows the label, with CRLF after each.
    EXPECT_NE(copied.find(label + "\r\n" + line + "\r\n"), std::string::npos) << copied;

    // Yes is queued before the press, since the question comes inside impulsePt1toPt2.
    ui.answerYes();
    box.impulsePt1toPt2();
    EXPECT_EQ(note(sub, 0).text.rfind("Integral = ", 0), 0u) << note(sub, 0).text;
    EXPECT_NE(note(sub, 0).text.find(" m * ms"), std::string::npos);
    EXPECT_EQ(view.detail, "") << "an integral has no statistics";

    // Two points on the data: the quantisation bound beside the result and in the label's tip.
    const Graph& g = *sub.graph();
    const auto nearest = [&](double t) {
        return static_cast<std::size_t>(DataSetFixture::plottedIndexNear(g, t));
    };
    // Both points are taken from plotted samples near 1.2 and 1.21 ms, so the 2-point VOD is
    // computed on real data and has a quantisation bound.
    pick(g.X()[nearest(1.2)], g.Y()[nearest(1.2)], 1);
    pick(g.X()[nearest(1.21)], g.Y()[nearest(1.21)], 2);
    box.vod2pt();
    EXPECT_EQ(view.peak.rfind("VOD = ", 0), 0u) << view.peak;
    EXPECT_EQ(view.detail.rfind("Quantisation bound", 0), 0u) << view.detail;
    // Between samples this close, the bound is large enough that the detail contains "exceeds 1
    // %".
    EXPECT_NE(view.detail.find("exceeds 1 %"), std::string::npos)
        << "ten samples apart the steps weigh: " << view.detail;
    // The label's tooltip carries the same detail text that the box shows.
    EXPECT_EQ(note(sub, 0).tip, view.detail);

    // A regression that cannot be computed stores an empty result and draws nothing.
    pick(1.2, 0, 2);
    const std::size_t count = sub.chartState().annotations.size();
    // Both points at 1.2 ms leave nothing to fit.
    box.leastSquaresVod();
    EXPECT_EQ(sub.chartState().annotations.size(), count);
    EXPECT_TRUE(PointPicking::store().current()->hasResult);
    EXPECT_EQ(PointPicking::store().current()->result, "");

    // Graph 1 keeps its own points.
    DataSetRegistry::setCurGraph(1, 1);
    // Per-cell storage: graph 1 of data set 1 has no Point 1 even though graph 2 has both points.
    EXPECT_FALSE(PointPicking::store().current()->pt1Set);
}

// The fake shell only logs requests such as openPointsBox and showClickedPoint, so the test makes
// the matching box call itself after checking each log entry.
TEST_F(PointsBoxTest, ShowsHidesAndEmptiesWithTheGraphs) {
    ASSERT_NE(openRamp(3000), nullptr);
    FakeGraphWindow& w = *shell.windows.at(0);
    // The box is emptied and hidden first so that visibility afterwards comes only from Show Data
    // Value.
    box.clearTexts();
    box.closePointsBoxFinal();
    ASSERT_FALSE(view.visible);

    // Show Data Value: a clicked data point lands in the store and shows in the box.
    DataSetRegistry::sendCurGraphMsg(3);
    EXPECT_TRUE(shell.logged("openPointsBox"));
    box.openPointsBox();
    EXPECT_TRUE(view.visible);
    const Graph& g = *w.graph();
    w.mouseClicked(g.X()[500], g.Y()[500], 499);
    EXPECT_EQ(shell.log().back(), "showClickedPoint");
    // The mouse click stores the point and only asks for showClickedPoint, so the box text changes
    // only after this call.
    box.showClickedPoint();
    EXPECT_EQ(view.clicked, PointPicking::clickedPointText(g.X()[500], g.Y()[500]));
    box.selectPt(1);
    // An index far past the series stores nothing, and the box keeps the earlier point.
    w.mouseClicked(0, 0, 1000000) /* outside the series: nothing */;
    EXPECT_EQ(view.clicked, PointPicking::clickedPointText(g.X()[500], g.Y()[500]));

    // Opening again while shown keeps the texts; a close request only hides.
    box.openPointsBox();
    EXPECT_FALSE(view.clicked.empty());
    // Without setAllowCloseShowPts(true), queryClose refuses the close (false), only hides the
    // box, and the registry no longer counts it as open.
    EXPECT_FALSE(box.queryClose());
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(DataSetRegistry::pointsBoxOpen());
    box.openPointsBox();
    // Reopening a hidden box clears the clicked text, unlike the reopen above while it was
    // visible.
    EXPECT_TRUE(view.clicked.empty()) << "a hidden box opens with no current point";
    box.setAllowCloseShowPts(true);
    EXPECT_TRUE(box.queryClose());

    // Another graph shows its own Point 1 and Point 2; a graph with a clicked point hides the
    // box.
    DataSetRegistry::setCurGraph(1, 2);
    // The box is forced visible with a stale text, so the expected result comes from
    // curGraphChanged alone.
    view.visible = true;
    view.clicked = "stale";
    box.curGraphChanged();
    EXPECT_EQ(view.clicked, "");
    EXPECT_EQ(view.selected[0], "");
    EXPECT_TRUE(view.visible);
    // Back on graph 1, which holds a clicked point, curGraphChanged hides the box but still fills
    // Point 1's text.
    DataSetRegistry::setCurGraph(1, 1);
    box.curGraphChanged();
    EXPECT_FALSE(view.visible);
    EXPECT_EQ(view.selected[0], PointPicking::selectedPointText(g.X()[500], g.Y()[500]));

    // Opening a data set empties the store.
    ASSERT_NE(open(), nullptr);
    // Opening the second data set cleared the store, so graph 1 of data set 1 no longer has its
    // clicked point.
    DataSetRegistry::setCurGraph(2, 1);
    EXPECT_FALSE(PointPicking::store().cell(1, 1)->hasClickedPoint);
    EXPECT_TRUE(shell.logged("clearPickedPoints"));
}

TEST_F(PointsBoxTest, TwoClickFunctionsMakeTheirFirstPointTheCurrentPoint) {
    ASSERT_NE(openRamp(3000), nullptr);
    FakeGraphWindow& w = *shell.windows.at(0);
    const Graph& g = *w.graph();
    // In the 2-point VOD mode, the first click becomes the store's clicked point.
    w.calculateVod2Points();
    w.mouseClicked(g.X()[900], g.Y()[900], 899);
    double t = 0, v = 0;
    ASSERT_TRUE(PointPicking::getClickedPoint(t, v));
    EXPECT_EQ(t, g.X()[900]);
    // The second click does not replace it, so getClickedPoint still returns sample 900's time.
    w.mouseClicked(g.X()[400], g.Y()[400], 399);
    ASSERT_TRUE(PointPicking::getClickedPoint(t, v));
    EXPECT_EQ(t, g.X()[900]) << "point 1 stays the current point";
}

TEST_F(PointsBoxTest, GraphsOutsideTheStoreBehaveAsIfNothingWasPicked) {
    ASSERT_NE(openRamp(3000), nullptr);
    // Graph 128 has no cell, so setting a clicked point only shows a message naming the allowed
    // range.
    PointPicking::setCurGraph(128, 1);
    PointPicking::setClickedPoint(1.0, 2.0);
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_NE(ui.messages().back().find("graphs 1 to 127 of data sets 1 to 64"), std::string::npos);
    EXPECT_FALSE(shell.logged("showClickedPoint"));
    box.selectPt(1);
    EXPECT_EQ(ui.messages().back(), PointsBoxLogic::NoClickedPoint);
    box.leastSquaresVod();
    EXPECT_EQ(ui.messages().back(), PointsBoxLogic::BothPointsNeeded);
    EXPECT_TRUE(sent.empty());
    // A message for such a graph finds no points either.
    FakeGraphWindow& w = *shell.windows.at(0);
    const std::size_t count = w.chartState().annotations.size();
    // Code 61 is the one the 2pt VOD button sends. The window finds no points for a graph with no
    // cell and adds no annotation.
    w.handleSelected2ptFunction(61);
    EXPECT_EQ(w.chartState().annotations.size(), count);
}

TEST_F(PointsBoxTest, CopyPutsThePointsAndResultOnTheClipboard) {
    ASSERT_NE(openRamp(3000), nullptr);
    pick(10.5, 3.25, 1);
    pick(12.5, 5.0, 2);
    box.deltaT();
    box.copy();
    EXPECT_EQ(ui.clipboard(),
              "\r\n10.5000 ms, 3.250000 m\r\n12.5000 ms, 5.000000 m\r\nT = 2.0000 ms\r\n");
    // Copy also confirms with a message after filling the clipboard.
    EXPECT_EQ(ui.messages().back(), "Current point information copied to the clipboard.\r\nIt "
                                    "can now be pasted to another application.");
}

TEST(PointsBoxButtons, CaptionsToolTipsAndTabOrder) {
    const auto& b = PointsBoxLogic::buttons();
    std::vector<std::string> names;
    for (const auto& x : b) {
        names.push_back(x.name);
    }
    // The list order is the tab order of the buttons.
    EXPECT_EQ(names, (std::vector<std::string>{"cmdSelectPt1", "cmdSelectPt2", "cmdDeltaT",
                                               "cmdDeltaY", "cmdAvg", "cmdVod2pt", "cmdVodLR",
                                               "cmdImpulsePt1toPt2", "cmdZoom", "cmdCopy"}));
    auto find = [&](const std::string& name) {
        return *std::find_if(b.begin(), b.end(), [&](const auto& x) { return x.name == name; });
    };
    const struct {
        const char* name;
        const char* caption;
        const char* tip;
    } cases[] = {
        {"cmdSelectPt1", "Point 1", "Set the current point to be point 1"},
        {"cmdSelectPt2", "Point 2", "Set the current point to be point 2"},
        {"cmdDeltaT", "Delta T", "Calculate and show the time between Point 1 and 2"},
        {"cmdDeltaY", "Delta Y",
         "Calculate and show the difference in Y values of the 2 chosen points"},
        {"cmdAvg", "Avg", ""},
        {"cmdVod2pt", "2pt VOD", "Calculate the VOD between the 2 points by connecting them."},
        {"cmdVodLR", "LR VOD", "Calculate the VOD between the 2 points using Linear Regression"},
        {"cmdImpulsePt1toPt2", "Impulse", ""},
        {"cmdZoom", "ZmPt", ""},
        {"cmdCopy", "Copy",
         "Copy the current point and the results of the most recent calculation to the "
         "clipboard."},
    };
    std::string mnemonics;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The caption is copied so the '&' can be erased before comparing with the shown caption.
        std::string caption = find(c.name).caption;
        const auto amp = caption.find('&');
        ASSERT_NE(amp, std::string::npos) << "every button has a mnemonic";
        // The character after '&' is the mnemonic, collected in lower case so that letters
        // differing only in case count as the same key.
        mnemonics += static_cast<char>(std::tolower(caption[amp + 1]));
        caption.erase(amp, 1);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(std::string(find(c.name).toolTip), c.tip);
    }
    std::string unique = mnemonics;
    std::sort(unique.begin(), unique.end());
    // After sorting, std::unique returns end() only when no two mnemonics are equal.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << mnemonics;
    // The menus of the main window and the graph windows keep their keys.
    EXPECT_EQ(mnemonics.find_first_of("fgeawhr"), std::string::npos) << mnemonics;
}

} // namespace
