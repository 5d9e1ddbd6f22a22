/*
 * Checks how ChartAnnotations turns two clicks into a line or an arrow on a GraphWindowState over
 * a FakeGraphView. collectLineEnd stores the first end as pending and returns false. On the second
 * end it appends both annotations to window.chart.annotations, returns true and shows the chart.
 * clearPending drops a pending end, so the next click starts a new pair.
 */
#include "core/graphwindow/ChartAnnotations.h"

#include "core/graph/GraphCodes.h"

#include "tests/core/graph/FakeGraphWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A click position in chart coordinates.
struct Click {
    double x, y;
};

// One expected annotation: its type, position, text and colour.
struct Expected {
    int type;
    double x, y;
    const char* text;
    long colour;
};

// Lines and arrows by their ends, on a window with no graph behind it: each annotation goes at
// the end of the list, and forgetting a pending first end starts the next line afresh.
TEST(ChartAnnotations, LineAndArrowEndsMakeTheirPairs) {
    const struct {
        const char* name;
        bool arrow;
        std::vector<Click> beforeForget, clicks;
        std::vector<Expected> made;
    } cases[] = {
        {"line",
         false,
         {},
         {{1, 2}, {3, 4}},
         {{AnnotationType::LineStartMedium, 1, 2, "", 255},
          {AnnotationType::LineEnd, 3, 4, "", 255}}},
        {"arrow",
         true,
         {},
         {{1, 2}, {3, 4}},
         {{AnnotationType::Text, 1, 2, " ", 0}, {AnnotationType::ArrowHead, 3, 4, "", 255}}},
        {"first end forgotten",
         false,
         {{9, 9}},
         {{5, 6}, {7, 8}},
         {{AnnotationType::LineStartMedium, 5, 6, "", 255},
          {AnnotationType::LineEnd, 7, 8, "", 255}}},
        {"two lines",
         false,
         {},
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
         {{AnnotationType::LineStartMedium, 1, 2, "", 255},
          {AnnotationType::LineEnd, 3, 4, "", 255},
          {AnnotationType::LineStartMedium, 5, 6, "", 255},
          {AnnotationType::LineEnd, 7, 8, "", 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGraphView screen;
        GraphWindowState window(screen);
        ChartAnnotations annotations(window);
        // These clicks happen before clearPending. The {9, 9} end only becomes pending and never
        // reaches the list.
        for (const Click& k : c.beforeForget) {
            EXPECT_FALSE(annotations.collectLineEnd(k.x, k.y, c.arrow));
        }
        annotations.clearPending();
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            // In each case the odd clicks (1, 3) complete a pair and return true.
            EXPECT_EQ(annotations.collectLineEnd(c.clicks[i].x, c.clicks[i].y, c.arrow), i % 2 == 1)
                << "click " << i;
        }
        const auto& made = window.chart.annotations;
        ASSERT_EQ(made.size(), c.made.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(made[i].type, c.made[i].type);
            EXPECT_EQ(made[i].x, c.made[i].x);
            EXPECT_EQ(made[i].y, c.made[i].y);
            EXPECT_EQ(made[i].text, c.made[i].text);
            EXPECT_EQ(made[i].colour, c.made[i].colour);
        }
        // The view's shown state must hold as many annotations as the chart after each case.
        EXPECT_EQ(screen.shownState.annotations.size(), made.size()) << "shown when complete";
    }
}

} // namespace
