/*
 * Checks the annotation edit dialog's logic, then the effect of its edits on a live sub-graph. The
 * GraphDialog tests drive AnnotationEditLogic alone: captions, frames, the colour table, the
 * position rule, and what OK, Delete and Cancel pass to the GraphEdit and TitleEdit sinks given to
 * its constructor. The AnnotationTest fixture opens a ramp data set whose sub-graph is current.
 * Edits then go through DataSetRegistry::sendCurGraphEdit, as the dialog's sink would send them.
 * Each test checks the chart state, the logged shell calls and what the plot file keeps after a
 * reopen.
 */
#include "core/graphwindow/AnnotationEditLogic.h"

#include "core/dataset/DataSet.h"
#include "core/registry/ChartState.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SettingsValues.h"

#include "tests/core/graph/FakeGraphWindow.h"
#include "tests/support/DataSetFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

using Dialog = AnnotationEditLogic;

// Kinds 11 and 12 share one caption and frame, and so do 4 and 5 and 7 and 8. Kind 101 (used
// elsewhere as delete) and any kind missing from the list fall back to "Edit" with no frame.
TEST(GraphDialog, CaptionsAndFramesOfTheEditKinds) {
    const struct {
        int kind;
        const char* caption;
        Dialog::Frame frame;
    } cases[] = {{1, "Edit Text", Dialog::Frame::EditText},
                 {4, "Edit X Axis", Dialog::Frame::EditAxis},
                 {5, "Edit Y Axis", Dialog::Frame::EditAxis},
                 {7, "Edit Main Title", Dialog::Frame::EditTitle},
                 {8, "Edit Sub Title", Dialog::Frame::EditTitle},
                 {11, "Edit Line", Dialog::Frame::EditLine},
                 {12, "Edit Line", Dialog::Frame::EditLine},
                 {16, "Edit Arrow", Dialog::Frame::Arrow},
                 {101, "Edit", Dialog::Frame::None},
                 {3, "Edit", Dialog::Frame::None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_STREQ(Dialog::captionOf(c.kind), c.caption);
        EXPECT_EQ(Dialog::frameOf(c.kind), c.frame);
    }
    // Each colour is a packed value with red in the low byte: Red is 255, Green 65280 and Blue
    // 16711680. The index of a name in this table is the number that selected() and select() use,
    // so 2 means Green in the test below.
    const auto& colours = Dialog::colours();
    const char* names[] = {"Black", "Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "White"};
    const long values[] = {0, 255, 65280, 16711680, 16776960, 16711935, 65535, 16777215};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        EXPECT_STREQ(colours[i].name, names[i]);
        EXPECT_EQ(colours[i].value, values[i]);
    }
}

// The worked numbers follow from the sums. For a text, left is 100 + 20 + 40 = 160 and top is 50 +
// 30 + 60 = 140. A new text drops the pointer and sits at the graph window's corner (120, 80). The
// X axis title keeps the pointer's left but not its top. Both titles sit 100 pixels lower than an
// ordinary text.
TEST(GraphDialog, PositionRuleInPixels) {
    // Main window at (100, 50), graph window at (20, 30) inside it and 300 high, pointer at
    // (40, 60) in the graph window.
    const struct {
        const char* name;
        int kind;
        bool newText;
        int left, top;
    } cases[] = {
        {"text", 1, false, 160, 140},        {"line", 11, false, 160, 140},
        {"X axis title", 4, false, 160, 80}, {"Y axis title", 5, false, 160, 140},
        {"main title", 7, false, 160, 240},  {"subtitle", 8, false, 160, 240},
        {"new text", 1, true, 120, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = Dialog::position(c.kind, c.newText, 100, 50, 20, 30, 300, 40, 60);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
    }
    // With the main window at -200 the computed top would be above the screen, so position()
    // clamps it to MinTop.
    EXPECT_EQ(Dialog::position(1, false, 0, -200, 0, 0, 300, 5, 5).top, Dialog::MinTop)
        << "never above the top limit";
}

TEST(GraphDialog, ColourListsOkDeleteAndCancel) {
    ScriptedUserInteraction ui;
    std::vector<GraphEdit> edits;
    std::vector<TitleEdit> titles;
    // Both sinks record what the dialog sends, so each OK can be checked by kind, number, text and
    // colour.
    Dialog d([&](const GraphEdit& e) { edits.push_back(e); },
             [&](const TitleEdit& e) { titles.push_back(e); });
    // load() fills the lists. The three lists start on Black (index 0), while the arrow list
    // starts with no selection (-1).
    d.load();
    for (auto list : {Dialog::TextColours, Dialog::LineColours, Dialog::AxisColours}) {
        EXPECT_EQ(d.selected(list), 0) << "Black";
    }
    EXPECT_EQ(d.selected(Dialog::ArrowColours), -1);

    // A colour of the table is selected in all four lists.
    d.setupEdit(1, 7, "Charge 2", 65280, 0, 0, 0, 0, 0, 10, 20);
    EXPECT_TRUE(d.visible());
    EXPECT_EQ(d.frame(), Dialog::Frame::EditText);
    EXPECT_EQ(d.editText, "Charge 2");
    for (auto list :
         {Dialog::TextColours, Dialog::LineColours, Dialog::AxisColours, Dialog::ArrowColours}) {
        EXPECT_EQ(d.selected(list), 2) << "Green";
    }
    d.editText = "Booster";
    // Choosing index 3 (Blue) means okEditText sends 16711680 rather than the loaded Green. OK
    // also hides the dialog.
    d.select(Dialog::TextColours, 3);
    d.okEditText();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].kind, 1);
    EXPECT_EQ(edits[0].annotNr, 7);
    EXPECT_EQ(edits[0].text, "Booster");
    EXPECT_EQ(edits[0].colour, 16711680);
    EXPECT_FALSE(d.visible());

    // A colour not in the table keeps the previous selections; OK passes that colour.
    d.setupEdit(11, 3, "", 123456, 15, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(d.selected(Dialog::LineColours), 2);
    EXPECT_EQ(d.thicknessCode, 15);
    d.okEditLine();
    EXPECT_EQ(edits.back().colour, 65280);
    EXPECT_EQ(edits.back().code, 15);
    // A thickness code the dialog does not offer (99) becomes 0, meaning none chosen. OK passes
    // the code through unchanged and keeps kind 12.
    d.setupEdit(12, 4, "", 255, 99, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(d.thicknessCode, 0) << "no thickness chosen";
    d.okEditLine();
    EXPECT_EQ(edits.back().code, 0);
    EXPECT_EQ(edits.back().kind, 12);

    // The arrow list without a selection keeps the arrow's own colour.
    Dialog fresh([&](const GraphEdit& e) { edits.push_back(e); });
    fresh.load();
    fresh.setupEdit(16, 9, "", 4242, 0, 0, 0, 0, 0, 0, 0);
    fresh.okArrow();
    EXPECT_EQ(edits.back().colour, 4242);
    EXPECT_EQ(edits.back().kind, 16);

    // Kind 5 puts the text into axisText, and okAxis sends it with the current axis colour
    // selection.
    d.setupEdit(5, 0, "Distance (m)", 255, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(d.axisText, "Distance (m)");
    d.axisText = "Probe (m)";
    d.okAxis();
    EXPECT_EQ(edits.back().kind, 5);
    EXPECT_EQ(edits.back().text, "Probe (m)");
    EXPECT_EQ(edits.back().colour, 255);

    d.setupEdit(11, 6, "", 255, 14, 0, 0, 0, 0, 0, 0);
    // Delete sends kind 101 with the annotation number loaded by setupEdit. Cancel sends nothing
    // and only hides the dialog.
    d.deleteAnnotation();
    EXPECT_EQ(edits.back().kind, 101);
    EXPECT_EQ(edits.back().annotNr, 6);
    const std::size_t n = edits.size();
    d.setupEdit(1, 6, "x", 0, 0, 0, 0, 0, 0, 0, 0);
    d.cancel();
    EXPECT_EQ(edits.size(), n);
    EXPECT_FALSE(d.visible());

    // setupEditTitle loads the three style flags. okEditTitle sends them with the text through the
    // TitleEdit sink, not the GraphEdit one.
    d.setupEditTitle(8, "Shot 4", true, false, true, 0, 0);
    EXPECT_EQ(d.frame(), Dialog::Frame::EditTitle);
    d.italic = true;
    d.titleText = "Shot 4b";
    d.okEditTitle();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].kind, 8);
    EXPECT_EQ(titles[0].text, "Shot 4b");
    EXPECT_TRUE(titles[0].bold && titles[0].italic && titles[0].underline);

    // Any error on the way: the message, and the dialog still closes.
    Dialog failing([](const GraphEdit&) { throw std::runtime_error("gone"); });
    failing.setupEdit(1, 0, "t", 0, 0, 0, 0, 0, 0, 0, 0);
    failing.okEditText();
    EXPECT_EQ(ui.messages().back(), "Error : No changes made.");
    EXPECT_FALSE(failing.visible());
}

// Annotations on a graph window with the real logic, through the registry as the dialog
// sends them.
class AnnotationTest : public ::testing::Test {
protected:
    // Points the documents folder into the temporary directory, so nothing lands in the real one.
    // TearDown closes the data sets before clearing the variable.
    void SetUp() override { ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1); }
    void TearDown() override {
        DataSetRegistry::closeAllDataSets();
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }

    // Writes a ramp of 3000 samples with a sub-graph and opens it.
    DataSet* openRamp() {
        file = DataSetFixture::writeRamp(dir.path(), 3000, true);
        return open();
    }
    // Clears the old windows before opening, so index 1 is always the new sub-graph.
    // setCurGraph(last set, 2) makes that sub-graph current, so the sendCurGraph* calls in these
    // tests reach it. Returns null if the set does not open.
    DataSet* open() {
        shell.windows.clear();
        if (!DataSetRegistry::openDataSet(file, true)) {
            return nullptr;
        }
        DataSetRegistry::setCurGraph(DataSetRegistry::dataSetCount(), 2);
        return DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
    }
    FakeGraphWindow& sub() { return *shell.windows.at(1); }
    const std::vector<ChartAnnotation>& notes() { return sub().chartState().annotations; }
    // A VOD line (start 0, end 1, label 2), a drawn line (3, 4), an arrow (5, 6), a text (7).
    void drawAll() {
        FakeGraphWindow& w = sub();
        const Graph& g = *w.graph();
        w.calculateVod2Points();
        w.mouseClicked(0, 0, 99);
        w.mouseClicked(0, 0, 599);
        DataSetRegistry::sendCurGraphMsg(6);
        w.mouseClicked(1.1, 0.2, -1);
        w.mouseClicked(1.3, 0.4, -1);
        DataSetRegistry::sendCurGraphMsg(4);
        w.mouseClicked(1.5, 0.5, -1);
        w.mouseClicked(1.6, 0.7, -1);
        DataSetRegistry::sendCurGraphMsg(8);
        w.mouseClicked(1.7, 0.8, -1);
        ASSERT_EQ(notes().size(), 8u);
        ASSERT_GT(g.plotCount(), 600);
    }
    // Builds a GraphEdit in the field order kind, number, text, colour, code, as the dialog's OK
    // would.
    void edit(int kind, long nr, const std::string& text, long colour, int code) {
        DataSetRegistry::sendCurGraphEdit({kind, nr, text, colour, code});
    }

    TempDir dir;
    std::string file;
    ScriptedUserInteraction ui;
    LogicGraphShell shell;
};

// Double-clicks open the edit dialog matching each annotation's kind. Each log entry is
// "openGraphEditDialog kind number text colour code x y".
TEST_F(AnnotationTest, DoubleClicksOpenTheEditOfEachKind) {
    ASSERT_NE(openRamp(), nullptr);
    drawAll();
    // Placing the text returns the palette to the normal tool.
    EXPECT_EQ(shell.log().back(), "pressTool NormalMouse");
    // A freshly placed text opens its edit with 0 0 as position, while a double-click passes the
    // pointer (5, 6).
    EXPECT_TRUE(shell.logged("openGraphEditDialog 1 7 New Text 0 0 0 0"))
        << "a new text opens its edit at the graph window";
    const struct {
        long index;
        std::string opened;
    } cases[] = {
        {0, "openGraphEditDialog 11 0  255 14 5 6"},
        {1, "openGraphEditDialog 12 1  255 14 5 6"},
        {2, "openGraphEditDialog 1 2 " + notes()[2].text + " 0 0 5 6"},
        {6, "openGraphEditDialog 16 6  255 0 5 6"},
        {7, "openGraphEditDialog 1 7 New Text 0 0 5 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        sub().annotationDoubleClicked(c.index, 5, 6);
        EXPECT_EQ(shell.log().back(), c.opened);
    }
    sub().titleDoubleClicked(true, 5, 6);
    // Title double-clicks open the title dialog, kind 7 for the main title and 8 for the subtitle.
    // The X axis title opens kind 4 with its text, and an axis double-click opens the axis dialog.
    EXPECT_EQ(shell.log().back(), "openTitleEditDialog 7 " + sub().chartString(222) + " 000 5 6");
    sub().titleDoubleClicked(false, 5, 6);
    EXPECT_EQ(shell.log().back().rfind("openTitleEditDialog 8 ", 0), 0u);
    sub().axisTitleClicked(true, 5, 6);
    EXPECT_EQ(shell.log().back(), "openGraphEditDialog 4 0 Time (ms) 0 0 5 6");
    sub().axisTitleClicked(false, 5, 6);
    EXPECT_EQ(shell.log().back().rfind("openGraphEditDialog 5 0 ", 0), 0u);
    sub().axisDoubleClicked();
    EXPECT_EQ(shell.log().back().rfind("openAxisDialog", 0), 0u);

    // Deleted annotations and numbers outside the list open nothing.
    edit(101, 7, "", 0, 0);
    const std::size_t logged = shell.log().size();
    for (long index : {7L, -1L, 8L, 100000L}) {
        sub().annotationDoubleClicked(index, 1, 1);
    }
    EXPECT_EQ(shell.log().size(), logged);
}

// Line edits and deletes act on both ends of a line, and other edits change nothing.
TEST_F(AnnotationTest, EditsAndDeletesFollowTheLinePairs) {
    ASSERT_NE(openRamp(), nullptr);
    drawAll();
    const std::string label = notes()[2].text;

    // Code 15 turns the start's type 43 into 44. The colour goes to both the start and its end,
    // and the shown state is redrawn too.
    edit(11, 3, "", 65280, 15); // the drawn line, thick and green, through its start
    EXPECT_EQ(notes()[3].type, 44);
    EXPECT_EQ(notes()[3].colour, 65280);
    EXPECT_EQ(notes()[4].colour, 65280);
    EXPECT_EQ(sub().screen().shownState.annotations[3].type, 44) << "redrawn";

    // Editing through the end (kind 12) with code 13 sets the start to type 38 and colours both
    // ends. The end keeps type 45.
    edit(12, 4, "", 16711680, 13); // through its end: thin and blue
    EXPECT_EQ(notes()[3].type, 38);
    EXPECT_EQ(notes()[3].colour, 16711680);
    EXPECT_EQ(notes()[4].colour, 16711680);
    EXPECT_EQ(notes()[4].type, 45);

    // For an arrow only the head (6) takes the colour. The tail at 5 stays the " " text in colour
    // 0.
    edit(16, 6, "", 65280, 0); // the arrow: only its head changes colour
    EXPECT_EQ(notes()[6].colour, 65280);
    EXPECT_EQ(notes()[5].colour, 0);
    EXPECT_EQ(notes()[5].text, " ");

    edit(1, 7, "Booster\r\nleft", 255, 0);
    EXPECT_EQ(notes()[7].text, "Booster\r\nleft");
    EXPECT_EQ(notes()[7].colour, 255);

    // Thickness 0 (none chosen) keeps the line's type; the colour still changes.
    edit(11, 0, "", 65535, 0);
    EXPECT_EQ(notes()[0].type, 43);
    EXPECT_EQ(notes()[1].colour, 65535);

    // Deleting the end removes the start; the VOD label stays until deleted itself.
    edit(101, 1, "", 0, 0);
    for (long i : {0L, 1L}) {
        EXPECT_EQ(notes()[static_cast<std::size_t>(i)].type, 0);
        EXPECT_EQ(notes()[static_cast<std::size_t>(i)].axis, 0);
        EXPECT_EQ(notes()[static_cast<std::size_t>(i)].text, "");
    }
    EXPECT_EQ(notes()[2].text, label);
    EXPECT_EQ(notes()[2].axis, 1);
    // Deleting a start removes its end.
    edit(101, 3, "", 0, 0);
    EXPECT_EQ(notes()[4].axis, 0);
    EXPECT_EQ(notes()[5].axis, 1) << "the arrow after it stays";
    edit(101, 6, "", 0, 0);
    EXPECT_EQ(notes()[6].axis, 0);

    // A line start whose next annotation is no line end takes nobody with it.
    edit(11, 3, "", 255, 14); // a deleted start: now type 43 again is not what a delete does
    EXPECT_EQ(notes()[3].type, 43);
    edit(101, 3, "", 0, 0);
    EXPECT_EQ(notes()[4].axis, 0);
    EXPECT_EQ(notes()[5].axis, 1);

    // Numbers are never reused: the next annotation goes after the last one ever made.
    DataSetRegistry::sendCurGraphMsg(6);
    sub().mouseClicked(1.1, 0.1, -1);
    sub().mouseClicked(1.2, 0.1, -1);
    ASSERT_EQ(notes().size(), 10u);
    EXPECT_EQ(notes()[8].type, 43);

    // Other kinds, unknown numbers and other graphs change nothing.
    const ChartState before = sub().chartState();
    // Kind 3 has no handler, and 10, -1 and 99 are past the list. Kind 12 on number 0 names a
    // start, not an end. An arrow edit uses a negative number. Text and type of every annotation
    // must stay as they were.
    for (const GraphEdit& e : std::vector<GraphEdit>{{3, 2, "x", 1, 0},
                                                     {1, 10, "x", 1, 0},
                                                     {1, -1, "x", 1, 0},
                                                     {101, 99, "", 0, 0},
                                                     {12, 0, "", 1, 13},
                                                     {16, -5, "", 1, 0}}) {
        SCOPED_TRACE(e.kind);
        DataSetRegistry::sendCurGraphEdit(e);
    }
    ASSERT_EQ(sub().chartState().annotations.size(), before.annotations.size());
    for (std::size_t i = 0; i < before.annotations.size(); ++i) {
        EXPECT_EQ(sub().chartState().annotations[i].text, before.annotations[i].text);
        EXPECT_EQ(sub().chartState().annotations[i].type, before.annotations[i].type);
    }
}

// Title kinds 7 and 8 set the text and the three style flags. Kind 9 is ignored. Axis kinds 4 and
// 5 set the axis title and its colour.
TEST_F(AnnotationTest, TitlesAndAxisTitles) {
    ASSERT_NE(openRamp(), nullptr);
    DataSetRegistry::sendCurGraphEditTitle({7, "Shot 12", true, false, true});
    DataSetRegistry::sendCurGraphEditTitle({8, "Bench 3", false, true, false});
    DataSetRegistry::sendCurGraphEditTitle({9, "nothing", true, true, true});
    edit(4, 0, "t (ms)", 255, 0);
    edit(5, 0, "", 65280, 0);
    const ChartState& s = sub().chartState();
    EXPECT_EQ(s.mainTitle, "Shot 12");
    EXPECT_TRUE(s.mainBold && !s.mainItalic && s.mainUnderline);
    EXPECT_EQ(s.subTitle, "Bench 3");
    EXPECT_TRUE(!s.subBold && s.subItalic && !s.subUnderline);
    EXPECT_EQ(s.xAxisTitle, "t (ms)");
    EXPECT_EQ(s.xAxisTitleColour, 255);
    EXPECT_EQ(s.yAxisTitle, "") << "an empty title is allowed";
    EXPECT_EQ(s.yAxisTitleColour, 65280);
    EXPECT_EQ(sub().screen().shownState.mainTitle, "Shot 12");
}

// Closing all data sets saves the sub-graph's chart state to its plot file. Opening again must
// bring back the edited titles, the thickened line, the new text and the deleted arrow head.
TEST_F(AnnotationTest, ASubGraphReopensWithItsEditedAnnotationsAndTitles) {
    ASSERT_NE(openRamp(), nullptr);
    drawAll();
    DataSetRegistry::sendCurGraphEditTitle({7, "Shot 12", true, false, false});
    edit(5, 0, "Probe (m)", 16711680, 0);
    edit(1, 7, "Two\r\nlines", 255, 0);
    edit(11, 3, "", 65280, 15);
    edit(101, 6, "", 0, 0);
    DataSetRegistry::closeAllDataSets();

    ASSERT_NE(open(), nullptr);
    const ChartState& s = sub().chartState();
    EXPECT_TRUE(sub().loadedFromPlotFile());
    EXPECT_EQ(s.mainTitle, "Shot 12");
    EXPECT_TRUE(s.mainBold);
    EXPECT_EQ(s.yAxisTitle, "Probe (m)");
    EXPECT_EQ(s.yAxisTitleColour, 16711680);
    ASSERT_EQ(s.annotations.size(), 8u);
    EXPECT_EQ(s.annotations[7].text, "Two\r\nlines");
    EXPECT_EQ(s.annotations[7].colour, 255);
    EXPECT_EQ(s.annotations[3].type, 44);
    EXPECT_EQ(s.annotations[4].colour, 65280);
    EXPECT_EQ(s.annotations[6].axis, 0) << "a deleted annotation stays deleted";
    EXPECT_EQ(s.annotations[5].axis, 1);
}

// Only text annotations can be pressed for dragging. While one is held, each move sets its x and y
// and redraws. After release, moves no longer change it.
TEST_F(AnnotationTest, TextsAreDraggedAndEscapeLeavesATwoClickMode) {
    ASSERT_NE(openRamp(), nullptr);
    drawAll();
    FakeGraphWindow& w = sub();
    EXPECT_FALSE(w.annotationPressed(3)) << "lines are not dragged";
    EXPECT_FALSE(w.annotationPressed(42));
    ASSERT_TRUE(w.annotationPressed(7));
    const int redraws = w.screen().redraws;
    w.mouseMoved(1.9, 0.6);
    EXPECT_EQ(notes()[7].x, 1.9);
    EXPECT_EQ(notes()[7].y, 0.6);
    EXPECT_GT(w.screen().redraws, redraws);
    EXPECT_EQ(w.screen().shownState.annotations[7].x, 1.9);
    w.mouseReleased();
    w.mouseMoved(1.2, 0.1);
    EXPECT_EQ(notes()[7].x, 1.9) << "released: the text stays";
    EXPECT_FALSE(w.dragging());

    // Not while a function collects clicks.
    DataSetRegistry::sendCurGraphMsg(10);
    EXPECT_FALSE(w.annotationPressed(7));

    const struct {
        const char* name;
        long code;
    } modes[] = {{"delay", 10}, {"line", 6}, {"arrow", 4}, {"text", 8}, {"VOD", 9}, {"zoom", 2}};
    // Escape from each mode must give the normal mouse, no point selection, no drag zoom and the
    // normal palette tool.
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        DataSetRegistry::sendCurGraphMsg(m.code);
        // In line mode one end is collected first, so the escape also has to forget a pending end.
        if (m.code == 6) {
            w.mouseClicked(1.1, 0.1, -1); // one end collected
        }
        w.escapePressed();
        EXPECT_EQ(w.mode(), GraphWindowLogic::NormalMouse);
        EXPECT_FALSE(w.pointSelection());
        EXPECT_FALSE(w.dragZoomAllowed());
        EXPECT_EQ(shell.log().back(), "pressTool NormalMouse");
    }
    // The line's first end was forgotten: the next click starts nothing.
    const std::size_t count = notes().size();
    w.mouseClicked(1.3, 0.1, -1);
    EXPECT_EQ(notes().size(), count);
}

// With the data set read-only, two VOD lines are still made and numbered in memory. Both lines
// have a start 43 in colour 255, an end 45 and a label of type 0. The file's NrAnnotations stays
// "0". Write permission comes back before the checks, so the next line's numbers can go on to 8.
TEST_F(AnnotationTest, ReadOnlySetStillNumbersEveryAnnotationAnew) {
    ASSERT_NE(openRamp(), nullptr);
    namespace fs = std::filesystem;
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    FakeGraphWindow& w = sub();
    w.calculateVod2Points();
    w.mouseClicked(0, 0, 99);
    w.mouseClicked(0, 0, 599);
    w.calculateVod2Points();
    w.mouseClicked(0, 0, 199);
    w.mouseClicked(0, 0, 399);
    fs::permissions(file, fs::perms::owner_all);
    ASSERT_EQ(notes().size(), 6u) << "start, end and label of two lines";
    const int types[] = {43, 45, 0, 43, 45, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes()[i].type, types[i]);
    }
    EXPECT_EQ(notes()[2].text.rfind("VOD = ", 0), 0u);
    EXPECT_EQ(notes()[0].colour, 255);
    EXPECT_EQ(SettingsValues::getIniStr(file, "Event1", "NrAnnotations", ""), "0")
        << "the file kept its counter";
    // Once the file can be written again its counter catches up and numbers go on.
    DataSetRegistry::sendCurGraphMsg(6);
    w.mouseClicked(1.1, 0.1, -1);
    w.mouseClicked(1.2, 0.1, -1);
    EXPECT_EQ(notes().size(), 8u);
}

// Builds a plot file of 1000 texts under the sub-graph's plot name before opening, so the
// sub-graph loads it.
TEST_F(AnnotationTest, AThousandAnnotationsAndAwkwardTextsKeepThePlotFileSound) {
    // A sub-graph saved with a thousand texts opens with them, takes edits and keeps them.
    ChartState many;
    many.mainTitle = "Many";
    for (int i = 0; i < 1000; ++i) {
        many.annotations.push_back({0, 1.0 + i * 0.001, 0.5, "t" + std::to_string(i), 0, 1});
    }
    std::filesystem::create_directories(dir.path());
    ASSERT_TRUE(PlotFile::save(dir.file("T5.plot001"), many));
    ASSERT_NE(openRamp(), nullptr);
    ASSERT_EQ(notes().size(), 1000u);

    // The texts cover empty, CRLF, characters with special meaning in settings files and non-ASCII
    // text. kept holds what comes back after a save and reopen: a lone "\n" or a trailing "\r"
    // becomes "\r\n".
    const std::string texts[] = {"", "two\r\nlines", "a=b; [x] \"q\"", "Ünïcode µs — ok",
                                 "lf\nonly\r"};
    const std::string kept[] = {"", "two\r\nlines", "a=b; [x] \"q\"", "Ünïcode µs — ok",
                                "lf\r\nonly\r\n"};
    for (long i = 0; i < 5; ++i) {
        edit(1, i, texts[i], 255, 0);
    }
    // 999 is the last annotation. After reopening it must still have axis 0, while 998 keeps its
    // text.
    edit(101, 999, "", 0, 0);
    // A colour that is not in the dialog's table is kept as given.
    edit(1, 500, "odd colour", 123456, 0);
    DataSetRegistry::closeAllDataSets();

    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(notes().size(), 1000u);
    for (long i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes()[static_cast<std::size_t>(i)].text, kept[i]);
    }
    EXPECT_EQ(notes()[500].text, "odd colour");
    EXPECT_EQ(notes()[500].colour, 123456);
    EXPECT_EQ(notes()[998].text, "t998");
    EXPECT_EQ(notes()[999].axis, 0);
    EXPECT_EQ(sub().chartString(222), "Many");
}

} // namespace
