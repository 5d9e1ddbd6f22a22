// The graph object over a fake data source and a logging window: no files, no data set.
#include "core/graph/GraphCodes.h"
#include "core/graph/Graph.h"
#include "core/base/NumberedError.h"

#include "tests/core/graph/FakeGraphDataSource.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Window that records what the graph passes it: the last init graph number, point count, ranges,
// captions and file text. It also keeps counts of load, reSetData and exitClose calls, every
// processed message in order, and maps that answer chart value and string codes.
struct LoggingWindow : GraphWindowInterface {
    void setParentObject(Graph*) override {}
    void initGraph(Graph*, long, long graphNr) override { initGraphNr = graphNr; }
    void load() override { ++loads; }
    void setCaption(const std::string& text) override { caption = text; }
    void setCurRootCaption(const std::string& text) override { rootCaption = text; }
    void setCurrentFileInfo(const std::string& text) override { info = text; }
    void setData(const std::vector<double>&, const std::vector<double>&, long count, double x1,
                 double x2, double y1, double y2) override {
        n = count;
        range = {x1, x2, y1, y2};
    }
    void reSetData(const std::vector<double>&, const std::vector<double>&, long count,
                   bool) override {
        n = count;
        ++resets;
    }
    // Arguments arrive as x1, y1, x2, y2 but are stored in Range's xmin, xmax, ymin, ymax order,
    // so axes reads the same way as range.
    void resetAxisLimits(double x1, double y1, double x2, double y2) override {
        axes = {x1, x2, y1, y2};
    }
    void setYaxis() override {}
    void processMsg(long code) override { messages.push_back(code); }
    // A code never put in values answers 0.0, and below an unset string code answers empty;
    // checking count before indexing keeps a lookup from adding the code to the map, which the
    // strings.count expectations later depend on.
    double chartValue(long code) override { return values.count(code) ? values[code] : 0.0; }
    std::string chartString(long code) override {
        return strings.count(code) ? strings[code] : std::string();
    }
    void setChartString(long code, const std::string& text) override { strings[code] = text; }
    void exitClose() override { ++closes; }

    struct Range {
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    };
    long initGraphNr = 0, n = 0;
    int loads = 0, resets = 0, closes = 0;
    std::string caption, rootCaption, info;
    Range range, axes;
    std::vector<long> messages;
    std::map<long, double> values;
    std::map<long, std::string> strings;
};

// A graph over `source`, with its window kept for inspection (owned by the graph).
struct GraphUnderTest {
    // Takes the raw window pointer before the unique_ptr moves into the Graph, so window lives
    // exactly as long as graph and is null when withWindow is false. The sub-graph form uses graph
    // number 2, event mode and event 1; the channel form uses graph number 1 and event 0. Both use
    // data set 1 and channel 1 and call setUp last with the file name that reappears in the
    // expected file info and image names.
    GraphUnderTest(FakeGraphDataSource& source, bool subGraph, bool withWindow = true) {
        auto w = withWindow ? std::make_unique<LoggingWindow>() : nullptr;
        window = w.get();
        graph = std::make_unique<Graph>(source, std::move(w));
        graph->setGraphAndDataSetNr(subGraph ? 2 : 1, 1);
        graph->setAsEvent(subGraph);
        graph->setEventNr(subGraph ? 1 : 0);
        graph->setChannelNr(1);
        graph->setUp("set.qn2");
    }
    LoggingWindow* window;
    std::unique_ptr<Graph> graph;
};

// The keys give the sub-graph a stored start of 0.5, an end of 1.5 and a title; the sub-graph rows
// expect those times in the request and as the x range, and the title as root caption.
FakeGraphDataSource subGraphSource(long points) {
    FakeGraphDataSource s;
    s.points = points;
    s.keys = {{"StartTimeInMilliSec", "0.5"}, {"EndTimeMilliSec", "1.5"}, {"EventTitle", "Column"}};
    return s;
}

// Each row builds a fresh source and graph, then expects one request in the source log, one window
// load, and the count and ranges the window received. Channel rows ask for all points and expect x
// from 0.001 to count × 0.001 and y from -1 to the count; sub-graph rows take x from the stored
// times, with stored YS/Y1/Y2 limits replacing the default y range.
TEST(GraphOverSource, SetUpAsksTheSourceAndShowsTheSeries) {
    const struct {
        const char* name;
        bool subGraph;
        std::map<std::string, std::string> extraKeys;
        bool openClosed;
        long points;
        const char* request;
        double xmin, xmax, ymin, ymax;
        bool thinned;
    } cases[] = {
        {"channel graph", false, {}, false, 100, "all 1 130384", 0.001, 0.1, -1, 100, false},
        {"channel graph at the unthinned limit",
         false,
         {},
         false,
         32596,
         "all 1 130384",
         0.001,
         32.596,
         -1,
         32596,
         true},
        {"sub-graph",
         true,
         {},
         false,
         100,
         "times 2 65192 0.500000 1.500000",
         0.5,
         1.5,
         1,
         100,
         false},
        {"sub-graph with stored Y limits",
         true,
         {{"YS", "T"}, {"Y1", "-2.5"}, {"Y2", "40"}},
         false,
         100,
         "times 2 65192 0.500000 1.500000",
         0.5,
         1.5,
         -2.5,
         40,
         false},
        {"open/closed sub-graph",
         true,
         {},
         true,
         100,
         "times 2 65192 0.500000 1.500000",
         0.5,
         1.5,
         -1.1,
         2.0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGraphDataSource source = subGraphSource(c.points);
        source.openClosed = c.openClosed;
        for (const auto& [key, value] : c.extraKeys) {
            source.keys[key] = value;
        }
        GraphUnderTest t(source, c.subGraph);
        // ASSERT ends this row before log[0] is read when nothing was logged.
        ASSERT_EQ(source.log.size(), 1u);
        EXPECT_EQ(source.log[0], c.request);
        EXPECT_EQ(t.window->loads, 1);
        EXPECT_EQ(t.window->initGraphNr, c.subGraph ? 2 : 1);
        EXPECT_EQ(t.window->n, c.points);
        EXPECT_EQ(t.graph->plotCount(), c.points);
        EXPECT_EQ(t.graph->plotThinned(), c.thinned);
        EXPECT_DOUBLE_EQ(t.window->range.xmin, c.xmin);
        EXPECT_DOUBLE_EQ(t.window->range.xmax, c.xmax);
        EXPECT_DOUBLE_EQ(t.window->range.ymin, c.ymin);
        EXPECT_DOUBLE_EQ(t.window->range.ymax, c.ymax);
        // Only the channel graph gets a caption and only the sub-graph a root caption, taken from
        // the EventTitle key; the y-axis title is set only for an open/closed source.
        EXPECT_EQ(t.window->caption, c.subGraph ? "" : "QN2 Original ");
        EXPECT_EQ(t.window->rootCaption, c.subGraph ? "Column" : "");
        EXPECT_EQ(t.window->strings[GraphString::YAxisTitle],
                  c.openClosed ? "Connection  1=closed  0=open" : "");
        // Y holds count + 1 values; RequestsGoToTheSource indexes it by point number, so point 1
        // sits at index 1.
        EXPECT_EQ(t.graph->Y().size(), static_cast<std::size_t>(c.points) + 1);
    }
}

// The file info joins the file name, the source's text and, when a unit resistance key exists,
// that value in ohms per unit; 10 is shown as 10.0 while 12.25 keeps its digits. The graph's own
// text and the text pushed to the window must agree.
TEST(GraphOverSource, FileInformationText) {
    const struct {
        const char* unit;
        const char* unitRes;
        const char* info;
    } cases[] = {
        {"m", "10", "set.qn2  VOD test  10.0 ohms/m"},
        {"ft", "12.25", "set.qn2  VOD test  12.25 ohms/ft"},
        {"", nullptr, "set.qn2  VOD test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        FakeGraphDataSource source;
        source.unit = c.unit;
        // A null unitRes leaves the key absent rather than empty; that row also has no unit and
        // expects no resistance part.
        if (c.unitRes) {
            source.keys["Unit resistance"] = c.unitRes;
        }
        GraphUnderTest t(source, false);
        EXPECT_EQ(t.graph->currentFileInfo(), c.info);
        EXPECT_EQ(t.window->info, c.info);
    }
}

// Construction fills the cache for the stored range 0.5 to 1.5. Each row then asks for a range and
// expects one source request and one reSetData when the range leaves the cache, force is set, the
// source reports thinning, or the count exceeds UnthinnedCountLimit, and none otherwise. A count
// equal to the limit is still served from the cache.
TEST(GraphOverSource, ReplotsOnlyWhenTheCachedSeriesCannotShowTheRange) {
    const struct {
        const char* name;
        long points;
        bool thinned;
        double start, stop;
        bool force;
        bool replots;
    } cases[] = {
        {"inside, few points", 1000, false, 0.7, 1.2, false, false},
        {"the cached range itself", 1000, false, 0.5, 1.5, false, false},
        {"before the cached start", 1000, false, 0.4, 1.2, false, true},
        {"after the cached stop", 1000, false, 0.7, 1.6, false, true},
        {"forced", 1000, false, 0.7, 1.2, true, true},
        {"thinned series", 1000, true, 0.7, 1.2, false, true},
        {"more than the unthinned limit", Graph::UnthinnedCountLimit + 1, false, 0.7, 1.2, false,
         true},
        {"at the unthinned limit", Graph::UnthinnedCountLimit, false, 0.7, 1.2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGraphDataSource source = subGraphSource(c.points);
        source.thinned = c.thinned;
        GraphUnderTest t(source, true);
        // Clearing drops the set-up request so the log counts only what resetPlotPtsChannel asks
        // for.
        source.log.clear();
        t.graph->resetPlotPtsChannel(c.start, c.stop, c.force, true);
        EXPECT_EQ(source.log.size(), c.replots ? 1u : 0u);
        EXPECT_EQ(t.window->resets, c.replots ? 1 : 0);
        // The cache now covers the range: asking again replots only a thinned or large series.
        source.log.clear();
        t.graph->resetPlotPtsChannel(c.start, c.stop, false, true);
        // Strictly greater: a series of exactly UnthinnedCountLimit points is not asked for again.
        const bool again = c.thinned || c.points > Graph::UnthinnedCountLimit;
        EXPECT_EQ(source.log.size(), again ? 1u : 0u);
    }
}

// graphValue answers the four range codes from the window's chart values and Channel from
// setChannelNr, and gives 0 for codes 0, 205 and 999. getGraphString reads titles from the window
// and gives empty for unset codes, for 221 and for EventTitle even though the source key holds
// Column. YUnits comes from the source's unit.
TEST(GraphOverSource, ValueAndStringCodes) {
    FakeGraphDataSource source = subGraphSource(10);
    GraphUnderTest t(source, true);
    // Changing the channel after set-up changes what the Channel code reports.
    t.graph->setChannelNr(3);
    t.window->values = {{GraphValue::XMin, 1.25},
                        {GraphValue::XMax, 2.5},
                        {GraphValue::YMin, -3},
                        {GraphValue::YMax, 7}};
    t.window->strings[GraphString::MainTitle] = "Main";
    t.window->strings[GraphString::SubTitle] = "Sub";
    t.window->strings[GraphString::XAxisTitle] = "Time (ms)";
    const struct {
        long code;
        double value;
    } values[] = {{GraphValue::XMin, 1.25},
                  {GraphValue::XMax, 2.5},
                  {GraphValue::YMin, -3},
                  {GraphValue::YMax, 7},
                  {GraphValue::Channel, 3},
                  {0, 0},
                  {205, 0},
                  {999, 0}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.code);
        EXPECT_EQ(t.graph->graphValue(v.code), v.value);
    }
    const struct {
        long code;
        const char* text;
    } strings[] = {{GraphString::MainTitle, "Main"},
                   {GraphString::SubTitle, "Sub"},
                   {GraphString::XAxisTitle, "Time (ms)"},
                   {GraphString::YAxisTitle, ""},
                   {GraphString::EventTitle, ""},
                   {GraphString::YUnits, "m"},
                   {221, ""}};
    for (const auto& s : strings) {
        SCOPED_TRACE(s.code);
        EXPECT_EQ(t.graph->getGraphString(s.code), s.text);
    }
    // Titles 222..225 reach the window; other codes do not.
    t.graph->setGraphString(GraphString::YAxisTitle, "Y");
    t.graph->setGraphString(GraphString::EventTitle, "ignored");
    t.graph->setGraphString(221, "ignored");
    EXPECT_EQ(t.window->strings[GraphString::YAxisTitle], "Y");
    // count rather than [] so the check itself does not insert the code.
    EXPECT_EQ(t.window->strings.count(GraphString::EventTitle), 0u);
    EXPECT_EQ(t.window->strings.count(221), 0u);
    // With the unit cleared, YUnits answers a fixed text naming both units.
    source.unit.clear();
    EXPECT_EQ(t.graph->getGraphString(GraphString::YUnits), "Unknown m or ft");
}

// Each editing or navigation call must add one entry to the source log in call order, except
// saveStartEndTimes, which adds a times and a y entry; removePt and movePt also change Y at the
// point number. File names derive from set.qn2 and graph number 2, annotation numbers count up
// from 1, and a graph over a source has no data set.
TEST(GraphOverSource, RequestsGoToTheSource) {
    FakeGraphDataSource source = subGraphSource(50);
    GraphUnderTest t(source, true);
    source.log.clear();
    double x = 0, y = 0, x2 = 0, y2 = 0;
    // Points 10 and 20 answer x 0.010 and y 20; x is passed on to removePt and x2 to movePt.
    t.graph->get2Pts(10, 20, x, y, x2, y2);
    EXPECT_DOUBLE_EQ(x, 0.010);
    EXPECT_DOUBLE_EQ(y2, 20);
    t.graph->removePt(x, 10);
    t.graph->movePt(x2, 99.5, 20);
    // A removed point is marked in Y with RemovedMarker, a moved one takes its new value.
    EXPECT_EQ(t.graph->Y()[10], Graph::RemovedMarker);
    EXPECT_EQ(t.graph->Y()[20], 99.5);
    t.graph->saveStartEndTimes(0.6, 1.4, -1, 8);
    t.graph->deleteCurGraph();
    t.graph->setAsCurGraph("Column");
    t.graph->exitGraphs();
    t.graph->analyzeFile();
    const std::vector<std::string> expected = {
        "removed 0.010000 2 1",
        "moved 2 1 0.020000 99.500000",
        "times 2 0.600000 1.400000",
        "y 2 -1.000000 8.000000",
        "delete 2",
        "current 2",
        "exit to intro",
        "exit to open set",
    };
    EXPECT_EQ(source.log, expected);
    EXPECT_EQ(t.graph->nextAnnotationNr(), 1);
    EXPECT_EQ(t.graph->nextAnnotationNr(), 2);
    EXPECT_EQ(t.graph->getJpgFileName(), "set_G2.jpg");
    EXPECT_EQ(t.graph->getBmpFileName(), "set_G2.bmp");
    EXPECT_EQ(t.graph->getMetaFileName(), "set_G2.svg");
    EXPECT_EQ(t.graph->plotFile(), "set.plot1");
    EXPECT_EQ(t.graph->vodUnits(), "m/s");
    EXPECT_EQ(t.graph->dataset(), nullptr);
    t.graph->processGraphMsg(GraphMsg::TakeFocus);
    EXPECT_EQ(t.window->messages, std::vector<long>{GraphMsg::TakeFocus});
    // Point numbers run from 1 to the count of 50, so 0, 51 and a negative number each throw
    // NumberedError 9; ADD_FAILURE flags a call that returns instead.
    for (long bad : {0L, 51L, -3L}) {
        SCOPED_TRACE(bad);
        try {
            t.graph->removePt(0.0, bad);
            ADD_FAILURE() << "no error";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    // The throwing calls added nothing to the log.
    EXPECT_EQ(source.log.size(), expected.size());
}

// Without a window, chart values read 0 and strings empty rather than failing, and closeGraph runs
// with nothing to close.
TEST(GraphOverSource, WorksWithoutAWindow) {
    FakeGraphDataSource source = subGraphSource(20);
    GraphUnderTest t(source, true, false);
    EXPECT_EQ(t.graph->window(), nullptr);
    EXPECT_EQ(t.graph->plotCount(), 20);
    EXPECT_EQ(t.graph->graphValue(GraphValue::XMin), 0.0);
    EXPECT_EQ(t.graph->getGraphString(GraphString::MainTitle), "");
    // Only the first and third arguments, the x limits, appear in the new times request.
    t.graph->setAxisLimits(0.4, 0, 1.6, 10);
    EXPECT_EQ(source.log.back(), "times 2 65192 0.400000 1.600000");
    t.graph->closeGraph();
}

} // namespace
