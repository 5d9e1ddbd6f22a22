/*
 * Keeps the chart's annotation list and titles in step with clicks, calculations and the edit
 * dialogs. New annotations go through add, which places each under the graph's next annotation
 * number when a data set is present. A line is a line start followed at the next index by its line
 * end, and edits and deletes reach across that pair. Deleting never shrinks the list, so the
 * indexes passed to and from the dialogs keep their meaning. Most changes end by showing the chart
 * state and redrawing; collectLineEnd and setTitle only show the state.
 */
#include "core/graphwindow/ChartAnnotations.h"

#include "core/base/NumberedError.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/DataSetRegistry.h"

namespace {

// Annotation numbers far beyond the list come from a damaged "NrAnnotations"; they are
// appended instead of growing the list without bound.
constexpr long MaxAnnotationGap = 10000;

// The three types that can head a line pair, checked when an edit or delete on a line end reaches
// back to the annotation before it.
bool isLineStart(int type) {
    return type == AnnotationType::LineStartThin || type == AnnotationType::LineStartMedium ||
           type == AnnotationType::LineStartThick;
}

} // namespace

// The index is the graph's next annotation number less one. With no data set, or when the graph
// throws a NumberedError, it is the list size, so the annotation is appended; a number inside the
// list overwrites that slot. Example: with size 3, a next number of 6 gives nr 5, the list grows
// to 6 and slots 3 and 4 stay default; a next number of 20000 gives 19999, beyond 3 +
// MaxAnnotationGap, so nr falls back to 3.
std::size_t ChartAnnotations::add(int type, double x, double y, const std::string& text,
                                  long colour) {
    auto& annotations = window_.chart.annotations;
    const long size = static_cast<long>(annotations.size());
    long nr = size;
    if (window_.hasDataSet()) {
        try {
            nr = window_.graph->nextAnnotationNr() - 1;
        } catch (const NumberedError&) {
            nr = size;
        }
    }
    if (nr < 0 || nr > size + MaxAnnotationGap) {
        nr = size;
    }
    if (nr >= size) {
        annotations.resize(static_cast<std::size_t>(nr) + 1);
    }
    ChartAnnotation& a = annotations[static_cast<std::size_t>(nr)];
    a.type = type;
    a.x = x;
    a.y = y;
    a.text = text;
    a.colour = colour;
    return static_cast<std::size_t>(nr);
}

// Adds the start, then the end, then the optional label as a third annotation at (x2, y2); the tip
// is set through the index that add returned for the label.
void ChartAnnotations::addLine(double x1, double y1, double x2, double y2, const std::string& label,
                               long labelColour, const std::string& tip) {
    add(AnnotationType::LineStartMedium, x1, y1, "", Red);
    add(AnnotationType::LineEnd, x2, y2, "", Red);
    if (!label.empty()) {
        const std::size_t at = add(AnnotationType::Text, x2, y2, label, labelColour);
        window_.chart.annotations[at].tip = tip;
    }
    window_.view.showChartState(window_.chart);
    window_.view.redraw();
}

// With the count at 0, the next collectLineEnd is taken as a line's first end again.
void ChartAnnotations::clearPending() {
    lineEndCount_ = 0;
    newText_.clear();
}

void ChartAnnotations::startText() {
    newText_ = "New Text";
}

// An empty newText_ still places the default text, and newText_ is cleared afterwards, so a later
// placeText without startText also places the default text.
void ChartAnnotations::placeText(double x, double y) {
    const std::size_t placed =
        add(AnnotationType::Text, x, y, newText_.empty() ? "New Text" : newText_, Black);
    window_.view.showChartState(window_.chart);
    window_.view.redraw();
    newText_.clear();
    const ChartAnnotation& a = window_.chart.annotations[placed];
    // A new text's dialog opens at the graph window, whatever the pointer.
    DataSetRegistry::openGraphEditDialog(EditKind::Text, static_cast<long>(placed), a.text,
                                         a.colour, 0, 0, 0);
    DataSetRegistry::resetGraphToolbar();
}

// Stores each click in lineEnds_; a count already at 2 wraps to 0 so a stale pair starts over. An
// arrow becomes a blank text at the tail followed by an arrowhead at the head, a line a medium
// start and its end, all in red or black as written. The count returns to 0 once the pair is
// added, and only the chart state is shown, without a redraw.
bool ChartAnnotations::collectLineEnd(double x, double y, bool arrow) {
    if (lineEndCount_ >= 2) {
        lineEndCount_ = 0;
    }
    lineEnds_[lineEndCount_][0] = x;
    lineEnds_[lineEndCount_][1] = y;
    ++lineEndCount_;
    if (lineEndCount_ < 2) {
        return false;
    }
    if (arrow) {
        add(AnnotationType::Text, lineEnds_[0][0], lineEnds_[0][1], " ", Black);
        add(AnnotationType::ArrowHead, lineEnds_[1][0], lineEnds_[1][1], "", Red);
    } else {
        add(AnnotationType::LineStartMedium, lineEnds_[0][0], lineEnds_[0][1], "", Red);
        add(AnnotationType::LineEnd, lineEnds_[1][0], lineEnds_[1][1], "", Red);
    }
    lineEndCount_ = 0;
    window_.view.showChartState(window_.chart);
    return true;
}

std::string ChartAnnotations::title(long code) const {
    const ChartState& chart = window_.chart;
    switch (code) {
    case GraphString::MainTitle:
        return chart.mainTitle;
    case GraphString::SubTitle:
        return chart.subTitle;
    case GraphString::XAxisTitle:
        return chart.xAxisTitle;
    case GraphString::YAxisTitle:
        return chart.yAxisTitle;
    default:
        return {};
    }
}

void ChartAnnotations::setTitle(long code, const std::string& text) {
    ChartState& chart = window_.chart;
    switch (code) {
    case GraphString::MainTitle:
        chart.mainTitle = text;
        break;
    case GraphString::SubTitle:
        chart.subTitle = text;
        break;
    case GraphString::XAxisTitle:
        chart.xAxisTitle = text;
        break;
    case GraphString::YAxisTitle:
        chart.yAxisTitle = text;
        break;
    // An unknown code leaves the chart untouched and skips showing the state.
    default:
        return;
    }
    window_.view.showChartState(chart);
}

// The bounds check that guards list indexing in the dialog, edit, delete and drag paths: negatives
// and numbers at or past the size are not annotations.
bool ChartAnnotations::isAnnotation(long n) const {
    return n >= 0 && n < static_cast<long>(window_.chart.annotations.size());
}

void ChartAnnotations::redraw() {
    window_.view.showChartState(window_.chart);
    window_.view.redraw();
}

// Opens the dialog matching the annotation's type at the pointer position, passing the index so
// processEdit can find the same slot again.
void ChartAnnotations::annotationDoubleClicked(long index, long xpos, long ypos) {
    if (!isAnnotation(index)) {
        return;
    }
    const auto& annotations = window_.chart.annotations;
    const ChartAnnotation& a = annotations[static_cast<std::size_t>(index)];
    if (a.axis == 0) {
        return; // deleted: draws nothing, edits nothing
    }
    int code = 0;
    switch (a.type) {
    case AnnotationType::Text:
        DataSetRegistry::openGraphEditDialog(EditKind::Text, index, a.text, a.colour, 0, xpos,
                                             ypos);
        break;
    case AnnotationType::ArrowHead:
        DataSetRegistry::openGraphEditDialog(EditKind::ArrowHead, index, "", a.colour, 0, xpos,
                                             ypos);
        break;
    case AnnotationType::LineStartThin:
    case AnnotationType::LineStartMedium:
    case AnnotationType::LineStartThick:
        DataSetRegistry::thicknessCodeFromLineType(a.type, code);
        DataSetRegistry::openGraphEditDialog(EditKind::LineStart, index, "", a.colour, code, xpos,
                                             ypos);
        break;
    case AnnotationType::LineEnd:
        // A line end's thickness is read from the annotation before it; at index 0 the code stays
        // 0.
        if (index > 0) {
            DataSetRegistry::thicknessCodeFromLineType(
                annotations[static_cast<std::size_t>(index - 1)].type, code);
        }
        DataSetRegistry::openGraphEditDialog(EditKind::LineEnd, index, "", a.colour, code, xpos,
                                             ypos);
        break;
    default:
        break;
    }
}

void ChartAnnotations::titleDoubleClicked(bool mainTitle, long xpos, long ypos) {
    const ChartState& s = window_.chart;
    if (mainTitle) {
        DataSetRegistry::openTitleEditDialog(EditKind::MainTitle, s.mainTitle, s.mainBold,
                                             s.mainItalic, s.mainUnderline, xpos, ypos);
    } else {
        DataSetRegistry::openTitleEditDialog(EditKind::SubTitle, s.subTitle, s.subBold, s.subItalic,
                                             s.subUnderline, xpos, ypos);
    }
}

// Axis titles are not in the annotation list, so the graph edit dialog gets index 0 for them.
void ChartAnnotations::axisTitleClicked(bool xAxis, long xpos, long ypos) {
    const ChartState& s = window_.chart;
    if (xAxis) {
        DataSetRegistry::openGraphEditDialog(EditKind::XAxisTitle, 0, s.xAxisTitle,
                                             s.xAxisTitleColour, 0, xpos, ypos);
    } else {
        DataSetRegistry::openGraphEditDialog(EditKind::YAxisTitle, 0, s.yAxisTitle,
                                             s.yAxisTitleColour, 0, xpos, ypos);
    }
}

// Applies a dialog's result by its kind; annotation kinds check the index first, so an index no
// longer in the list is ignored.
void ChartAnnotations::processEdit(const GraphEdit& e) {
    const long n = e.annotNr;
    ChartState& s = window_.chart;
    auto at = [&s](long i) -> ChartAnnotation& {
        return s.annotations[static_cast<std::size_t>(i)];
    };
    int type = 0;
    switch (e.kind) {
    case EditKind::Text:
        if (isAnnotation(n)) {
            at(n).text = e.text;
            at(n).colour = e.colour;
            redraw();
        }
        break;
    case EditKind::XAxisTitle:
        s.xAxisTitle = e.text;
        s.xAxisTitleColour = e.colour;
        redraw();
        break;
    case EditKind::YAxisTitle:
        s.yAxisTitle = e.text;
        s.yAxisTitleColour = e.colour;
        redraw();
        break;
    case EditKind::LineStart:
        if (isAnnotation(n)) {
            // The type changes only when the thickness code converts; the colour is applied either
            // way.
            if (DataSetRegistry::lineTypeFromThicknessCode(e.code, type)) {
                at(n).type = type;
            }
            at(n).colour = e.colour;
            // Only a line end is the other half of a line.
            if (isAnnotation(n + 1) && at(n + 1).type == AnnotationType::LineEnd) {
                at(n + 1).colour = e.colour;
            }
            redraw();
        }
        break;
    case EditKind::LineEnd:
        if (isAnnotation(n)) {
            at(n).colour = e.colour;
            // Editing an end also gives the preceding line start the new thickness and colour, so
            // both halves of the line look the same.
            if (isAnnotation(n - 1) && isLineStart(at(n - 1).type)) {
                if (DataSetRegistry::lineTypeFromThicknessCode(e.code, type)) {
                    at(n - 1).type = type;
                }
                at(n - 1).colour = e.colour;
            }
            redraw();
        }
        break;
    case EditKind::ArrowHead:
        if (isAnnotation(n)) {
            at(n).colour = e.colour;
            redraw();
        }
        break;
    // deleteAnnotation does its own bounds check.
    case EditKind::Delete:
        deleteAnnotation(n);
        break;
    default:
        break;
    }
}

void ChartAnnotations::processEditTitle(const TitleEdit& e) {
    ChartState& s = window_.chart;
    if (e.kind == EditKind::MainTitle) {
        s.mainTitle = e.text;
        s.mainBold = e.bold;
        s.mainItalic = e.italic;
        s.mainUnderline = e.underline;
    } else if (e.kind == EditKind::SubTitle) {
        s.subTitle = e.text;
        s.subBold = e.bold;
        s.subItalic = e.italic;
        s.subUnderline = e.underline;
    } else {
        return;
    }
    redraw();
}

// Erasing turns a slot into an empty text on axis 0 instead of removing it, so later indexes keep
// their numbers; annotationDoubleClicked and pressed skip such slots. A line start takes its
// following end with it, and a line end takes its preceding start.
void ChartAnnotations::deleteAnnotation(long n) {
    if (!isAnnotation(n)) {
        return;
    }
    auto& annotations = window_.chart.annotations;
    auto erase = [&annotations](long i) {
        ChartAnnotation& a = annotations[static_cast<std::size_t>(i)];
        a.type = AnnotationType::Text;
        a.axis = 0;
        a.text.clear();
    };
    auto typeOf = [&annotations](long i) { return annotations[static_cast<std::size_t>(i)].type; };
    switch (typeOf(n)) {
    case AnnotationType::Text:
    case AnnotationType::ArrowHead:
        erase(n);
        break;
    case AnnotationType::LineStartThin:
    case AnnotationType::LineStartMedium:
    case AnnotationType::LineStartThick:
        erase(n);
        // Its end goes with it; anything else after it is another annotation.
        if (isAnnotation(n + 1) && typeOf(n + 1) == AnnotationType::LineEnd) {
            erase(n + 1);
        }
        break;
    case AnnotationType::LineEnd:
        erase(n);
        if (isAnnotation(n - 1) && isLineStart(typeOf(n - 1))) {
            erase(n - 1);
        }
        break;
    default:
        break;
    }
    // Dragging stops when the dragged slot itself was erased.
    if (dragIndex_ == n) {
        dragIndex_ = -1;
    }
    redraw();
}

// Only live texts (axis not 0) can be dragged; lines, arrowheads and erased slots answer false.
bool ChartAnnotations::pressed(long index) {
    if (!isAnnotation(index)) {
        return false;
    }
    const ChartAnnotation& a = window_.chart.annotations[static_cast<std::size_t>(index)];
    if (a.type != AnnotationType::Text || a.axis == 0) {
        return false;
    }
    dragIndex_ = index;
    return true;
}

// moveBusy_ stays set across the redraw, so a moved call arriving during it returns early instead
// of nesting. Positions are written straight into the dragged annotation in data units.
void ChartAnnotations::moved(double x, double y) {
    if (dragIndex_ < 0 || moveBusy_ || !isAnnotation(dragIndex_)) {
        return;
    }
    moveBusy_ = true;
    ChartAnnotation& a = window_.chart.annotations[static_cast<std::size_t>(dragIndex_)];
    a.x = x;
    a.y = y;
    redraw();
    moveBusy_ = false;
}
