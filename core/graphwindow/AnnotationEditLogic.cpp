/*
 * Holds the state of the annotation edit dialog without a screen. setupEdit or setupEditTitle
 * loads an edit kind, text, colour and pointer position, picks the frame from the kind and decides
 * visibility; the window then writes entries into the public fields and the colour selections.
 * Each OK or delete builds a GraphEdit or TitleEdit from that state, hands it to the injected
 * sender or to DataSetRegistry, and hides the dialog. The four colour lists share one selected_
 * array whose entries index the fixed colours() table.
 */
#include "core/graphwindow/AnnotationEditLogic.h"

#include "core/base/Messages.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/DataSetRegistry.h"

#include <algorithm>
#include <exception>

const char* const AnnotationEditLogic::ErrorNoChanges = "Error : No changes made.";

const std::array<AnnotationEditLogic::NamedColour, 8>& AnnotationEditLogic::colours() {
    // The position of each entry in this table is the index that selected_ stores and that select
    // and selectColourEverywhere check against.
    static const std::array<NamedColour, 8> table = {{{"Black", 0},
                                                      {"Red", 255},
                                                      {"Green", 65280},
                                                      {"Blue", 16711680},
                                                      {"Cyan", 16776960},
                                                      {"Magenta", 16711935},
                                                      {"Yellow", 65535},
                                                      {"White", 16777215}}};
    return table;
}

const char* AnnotationEditLogic::captionOf(int kind) {
    switch (kind) {
    case EditKind::Text:
        return "Edit Text";
    case EditKind::XAxisTitle:
        return "Edit X Axis";
    case EditKind::YAxisTitle:
        return "Edit Y Axis";
    case EditKind::MainTitle:
        return "Edit Main Title";
    case EditKind::SubTitle:
        return "Edit Sub Title";
    case EditKind::LineStart:
    case EditKind::LineEnd:
        return "Edit Line";
    case EditKind::ArrowHead:
        return "Edit Arrow";
    default:
        return "Edit";
    }
}

AnnotationEditLogic::Frame AnnotationEditLogic::frameOf(int kind) {
    switch (kind) {
    case EditKind::Text:
        return Frame::EditText;
    case EditKind::XAxisTitle:
    case EditKind::YAxisTitle:
        return Frame::EditAxis;
    case EditKind::MainTitle:
    case EditKind::SubTitle:
        return Frame::EditTitle;
    case EditKind::LineStart:
    case EditKind::LineEnd:
        return Frame::EditLine;
    case EditKind::ArrowHead:
        return Frame::Arrow;
    default:
        return Frame::None;
    }
}

// Example: main (100,50), graph (10,20), pointer (30,40), existing Text: left 140, top 110. A new
// MainTitle with graph height 300 gets left 110, top 70 + 100 = 170.
AnnotationEditLogic::Place AnnotationEditLogic::position(int kind, bool newText, int mainLeft,
                                                         int mainTop, int graphLeft, int graphTop,
                                                         int graphHeight, int pointerX,
                                                         int pointerY) {
    Place p{mainLeft + graphLeft, mainTop + graphTop};
    if (!newText) {
        p.left += pointerX;
        if (kind != EditKind::XAxisTitle) {
            p.top += pointerY;
        }
    }
    if (kind == EditKind::MainTitle || kind == EditKind::SubTitle) {
        // Integer division, so a height of 200 moves the title 66 pixels.
        p.top += graphHeight / 3;
    }
    p.top = std::max(p.top, MinTop);
    return p;
}

AnnotationEditLogic::AnnotationEditLogic(std::function<void(const GraphEdit&)> sendEdit,
                                         std::function<void(const TitleEdit&)> sendTitle)
    : sendEdit_(std::move(sendEdit)), sendTitle_(std::move(sendTitle)) {}

// ArrowColours is not touched here and keeps its previous selection.
void AnnotationEditLogic::load() {
    for (ColourList list : {TextColours, LineColours, AxisColours}) {
        selected_[list] = 0;
    }
}

// -1 clears the selection, so colourOf falls back to the annotation's colour; any other index
// outside the table is ignored without notice.
void AnnotationEditLogic::select(ColourList list, int index) {
    if (index >= -1 && index < static_cast<int>(colours().size())) {
        selected_[list] = index;
    }
}

void AnnotationEditLogic::selectColourEverywhere(long colour) {
    const auto& table = colours();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].value == colour) {
            // The first matching entry sets all four lists, ArrowColours included, to the same
            // index.
            selected_.fill(static_cast<int>(i));
            return;
        }
    }
    // A colour not in the table leaves every list as it was.
}

long AnnotationEditLogic::colourOf(ColourList list) const {
    // colour_ is set only by setupEdit, so it still holds the colour of the last such call.
    const int i = selected_[list];
    // A list without a selection keeps the annotation's own colour.
    return i >= 0 ? colours()[static_cast<std::size_t>(i)].value : colour_;
}

void AnnotationEditLogic::setupEdit(int kind, long annotNr, const std::string& text, long colour,
                                    int code, double, double, double, double, long xpos,
                                    long ypos) {
    kind_ = kind;
    annotNr_ = annotNr;
    colour_ = colour;
    xpos_ = xpos;
    ypos_ = ypos;
    // Axis titles keep their text in axisText; every other kind, including lines and arrows,
    // writes editText.
    frame_ = frameOf(kind);
    if (frame_ == Frame::EditAxis) {
        axisText = text;
    } else {
        editText = text;
    }
    // Any code other than the three line thicknesses becomes 0.
    thicknessCode =
        code == LineThickness::Thin || code == LineThickness::Medium || code == LineThickness::Thick
            ? code
            : 0;
    // A colour outside the table leaves the selections from load or an earlier edit in place.
    selectColourEverywhere(colour);
    // Title kinds also have a frame, so this call shows the dialog for them too.
    visible_ = frame_ != Frame::None;
}

void AnnotationEditLogic::setupEditTitle(int kind, const std::string& text, bool isBold,
                                         bool isItalic, bool isUnderlined, long xpos, long ypos) {
    kind_ = kind;
    // Titles carry no annotation number, and colour_ is left from the previous setupEdit.
    annotNr_ = 0;
    xpos_ = xpos;
    ypos_ = ypos;
    frame_ = frameOf(kind);
    titleText = text;
    bold = isBold;
    italic = isItalic;
    underline = isUnderlined;
    // Unlike setupEdit, only the two title kinds show the dialog.
    visible_ = frame_ == Frame::EditTitle;
}

void AnnotationEditLogic::pass(const GraphEdit& edit) {
    // A failing sender that throws a std::exception is reported as ErrorNoChanges; other exception
    // types propagate and leave the dialog visible.
    try {
        if (sendEdit_) {
            sendEdit_(edit);
        } else {
            DataSetRegistry::sendCurGraphEdit(edit);
        }
    } catch (const std::exception&) {
        Messages::showMessage(ErrorNoChanges);
    }
    // The dialog hides whether or not the edit reached the graph.
    visible_ = false;
}

void AnnotationEditLogic::passTitle(const TitleEdit& edit) {
    try {
        if (sendTitle_) {
            sendTitle_(edit);
        } else {
            DataSetRegistry::sendCurGraphEditTitle(edit);
        }
    } catch (const std::exception&) {
        Messages::showMessage(ErrorNoChanges);
    }
    visible_ = false;
}

void AnnotationEditLogic::okEditText() {
    pass({kind_, annotNr_, editText, colourOf(TextColours), 0});
}

void AnnotationEditLogic::okAxis() {
    pass({kind_, annotNr_, axisText, colourOf(AxisColours), 0});
}

// A line sends no text; its thickness travels in the last field.
void AnnotationEditLogic::okEditLine() {
    pass({kind_, annotNr_, "", colourOf(LineColours), thicknessCode});
}

void AnnotationEditLogic::okArrow() {
    pass({kind_, annotNr_, "", colourOf(ArrowColours), 0});
}

void AnnotationEditLogic::okEditTitle() {
    passTitle({kind_, titleText, bold, italic, underline});
}

// Deletion uses the annotation's own colour, not any list selection, and the number from the last
// setup.
void AnnotationEditLogic::deleteAnnotation() {
    pass({EditKind::Delete, annotNr_, "", colour_, 0});
}

// Nothing is sent; the fields keep their entries until the next setup.
void AnnotationEditLogic::cancel() {
    visible_ = false;
}
