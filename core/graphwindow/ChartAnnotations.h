#pragma once

#include "core/graph/GraphEdit.h"
#include "core/graphwindow/GraphWindowState.h"

#include <cstddef>
#include <string>

// The annotations and titles of a graph window's chart: texts, lines and arrows added by
// clicks or by the calculations, their edits from the edit dialogs, deleting and dragging
// texts. Annotations keep their place in the list (the graph's annotation number); a deleted
// one stays as an empty text on no axis. Positions in data units.
class ChartAnnotations {
public:
    static constexpr long Red = 255;
    static constexpr long Black = 0;

    explicit ChartAnnotations(GraphWindowState& window) : window_(window) {}

    // A line from (x1, y1) to (x2, y2) in red, with its label (and the label's tip) at its end.
    void addLine(double x1, double y1, double x2, double y2, const std::string& label,
                 long labelColour, const std::string& tip = {});
    // Forgets a text about to be placed and a line's first end.
    void clearPending();
    // Text mode: the next placeText adds a new text.
    void startText();
    // Adds the new text at (x, y) and opens its edit dialog.
    void placeText(double x, double y);
    // One end of a line or an arrow (its tail first); answers true when it was the second end
    // and the line or arrow was added.
    bool collectLineEnd(double x, double y, bool arrow);

    // The titles by their GraphString codes; other codes have no title (empty, nothing set).
    std::string title(long code) const;
    void setTitle(long code, const std::string& text);

    void annotationDoubleClicked(long index, long xpos, long ypos);
    void titleDoubleClicked(bool mainTitle, long xpos, long ypos);
    void axisTitleClicked(bool xAxis, long xpos, long ypos);
    void processEdit(const GraphEdit& edit);
    void processEditTitle(const TitleEdit& edit);

    // Starts dragging the text at index; false for any other annotation.
    bool pressed(long index);
    void moved(double x, double y);
    void released() { dragIndex_ = -1; }
    bool dragging() const { return dragIndex_ >= 0; }

private:
    // Adds an annotation under the graph's next annotation number; answers its index.
    std::size_t add(int type, double x, double y, const std::string& text, long colour);
    bool isAnnotation(long n) const;
    void deleteAnnotation(long n);
    void redraw();

    GraphWindowState& window_;
    std::string newText_;
    int lineEndCount_ = 0;
    double lineEnds_[2][2] = {{0, 0}, {0, 0}};
    long dragIndex_ = -1;
    bool moveBusy_ = false;
};
