#pragma once

#include "core/graph/GraphEdit.h"

#include <array>
#include <functional>
#include <string>

// The annotation edit dialog ("Edit") without a screen: its five frames, four colour lists,
// text fields, line thickness and title styles, what OK, deleteThisGraph and cancel pass on, and where
// the dialog is placed. The Qt dialog shows this state and writes the person's entries back.
class AnnotationEditLogic {
public:
    enum class Frame { None, EditText, EditAxis, EditLine, Arrow, EditTitle };
    enum ColourList { TextColours = 0, LineColours = 1, AxisColours = 2, ArrowColours = 3 };
    struct NamedColour {
        const char* name;
        long value;
    };
    static const std::array<NamedColour, 8>& colours();
    static const char* const ErrorNoChanges;
    // The dialog's caption for an edit kind ("Edit Text", ...); "Edit" for others.
    static const char* captionOf(int kind);
    static Frame frameOf(int kind);

    // Pixel position of the dialog's top left corner on the screen, from the main window's and
    // the graph window's top left corners, the graph window's height and the pointer inside
    // the graph window. A new text is placed at the graph window; the X axis title ignores the
    // pointer's height; the two titles go a third of the graph window lower. Never above
    // MinTop.
    struct Place {
        int left, top;
    };
    static constexpr int MinTop = 3; // pixels
    static Place position(int kind, bool newText, int mainLeft, int mainTop, int graphLeft,
                          int graphTop, int graphHeight, int pointerX, int pointerY);

    // Edits go to the current graph through DataSetRegistry unless other senders are given.
    AnnotationEditLogic(std::function<void(const GraphEdit&)> sendEdit = {},
                     std::function<void(const TitleEdit&)> sendTitle = {});

    // Fills nothing new: selects "Black" in the first three colour lists.
    void load();
    void setupEdit(int kind, long annotNr, const std::string& text, long colour, int code,
                   double x1, double y1, double x2, double y2, long xpos, long ypos);
    void setupEditTitle(int kind, const std::string& text, bool bold, bool italic, bool underline,
                        long xpos, long ypos);

    // OK of each frame, deleteThisGraph, cancel. Each hides the dialog.
    void okEditText();
    void okAxis();
    void okEditLine();
    void okArrow();
    void okEditTitle();
    void deleteAnnotation();
    void cancel();

    // The state the dialog shows; the window writes entries back through the setters.
    int kind() const { return kind_; }
    long annotNr() const { return annotNr_; }
    Frame frame() const { return frame_; }
    bool visible() const { return visible_; }
    long pointerX() const { return xpos_; }
    long pointerY() const { return ypos_; }
    // Index into colours(), or -1 when the list has no selection.
    int selected(ColourList list) const { return selected_[list]; }
    void select(ColourList list, int index);
    std::string editText, axisText, titleText;
    int thicknessCode = 0; // 13, 14, 15 or 0
    bool bold = false, italic = false, underline = false;

private:
    void selectColourEverywhere(long colour);
    long colourOf(ColourList list) const;
    void pass(const GraphEdit& edit);
    void passTitle(const TitleEdit& edit);

    std::function<void(const GraphEdit&)> sendEdit_;
    std::function<void(const TitleEdit&)> sendTitle_;
    int kind_ = 0;
    long annotNr_ = 0;
    long colour_ = 0;
    long xpos_ = 0, ypos_ = 0;
    Frame frame_ = Frame::None;
    bool visible_ = false;
    std::array<int, 4> selected_{{-1, -1, -1, -1}};
};
