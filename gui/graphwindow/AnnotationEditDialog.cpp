/*
 * Builds a modal "Edit" dialog with five group boxes, one per kind of edit, of which showState
 * makes only the logic's current frame visible and copies the logic's fields into the widgets.
 * Each OK or Delete button first copies the widgets back into the logic with readEntries, then
 * calls the logic's method for that button, then closes through finish once the logic reports
 * itself hidden. Each Cancel button rejects, and every rejection calls the logic's cancel. The
 * public setup methods fill the logic, refresh the widgets and then call showModal, which places
 * and focuses the dialog before exec blocks. The prepare methods do the same without showing.
 */
#include "gui/graphwindow/AnnotationEditDialog.h"

#include "core/graph/GraphCodes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Frame = AnnotationEditLogic::Frame;

// Lists every entry of the logic's colour table, showing the name and keeping the colour value as
// item data; nothing is selected until showState applies the logic's choice.
QComboBox* colourList(const char* name, const char* accessibleName) {
    auto* list = new QComboBox;
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    for (const auto& c : AnnotationEditLogic::colours()) {
        list->addItem(c.name, QVariant::fromValue(static_cast<qlonglong>(c.value)));
    }
    list->setCurrentIndex(-1);
    return list;
}

QLabel* label(const char* text, QWidget* buddy) {
    auto* l = new QLabel(text);
    // The buddy makes the caption's & mnemonic move focus to the field.
    l->setBuddy(buddy);
    return l;
}

// Line breaks as the rest of the system keeps them (CR LF).
std::string fromPlainText(const QString& text) {
    // The first two replacements fold CR LF and lone CR into LF, so the last gives exactly one CR
    // LF per break; for example, "a\r\nb\rc" becomes "a\r\nb\r\nc".
    QString t = text;
    t.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    return t.toStdString();
}

} // namespace

AnnotationEditDialog::AnnotationEditDialog(QWidget* mainWindow)
    : QDialog(mainWindow), txtEditText_(new QPlainTextEdit), txtAxis_(new QLineEdit),
      txtTitle_(new QLineEdit), radThin_(new QRadioButton("Th&in")),
      radMedium_(new QRadioButton("&Medium")), radThick_(new QRadioButton("Thic&k")),
      thickness_(new QButtonGroup(this)), chkBold_(new QCheckBox("&Bold")),
      chkItalic_(new QCheckBox("&Italic")), chkUnderline_(new QCheckBox("&Underline")) {
    setObjectName("frmGraphDialog");
    setWindowTitle("Edit");
    setModal(true);
    // The position in colourLists_ is the ColourList index cast in showState and readEntries:
    // text, line, axis title, arrow.
    colourLists_ = {colourList("cboEditTextColors", "Text colour"),
                    colourList("cboEditLineColors", "Line colour"),
                    colourList("cboAxis", "Axis title colour"),
                    colourList("cboArrow", "Arrow colour")};
    txtEditText_->setObjectName("txtEditText");
    txtEditText_->setAccessibleName("Text");
    // Tab moves focus on to the next control instead of typing a tab into the annotation text.
    txtEditText_->setTabChangesFocus(true);
    txtEditText_->setFixedHeight(64);
    txtAxis_->setObjectName("txtAxis");
    txtAxis_->setAccessibleName("Axis title");
    txtTitle_->setObjectName("txtTitle");
    txtTitle_->setAccessibleName("Title");
    radThin_->setObjectName("radThin");
    radMedium_->setObjectName("radMedium");
    radThick_->setObjectName("radThick");
    chkBold_->setObjectName("chkBold");
    chkItalic_->setObjectName("chkItalic");
    chkUnderline_->setObjectName("chkUnderline");
    // The button ids are the thickness codes, so the group's checked id can be stored directly as
    // logic_.thicknessCode.
    thickness_->addButton(radThin_, LineThickness::Thin);
    thickness_->addButton(radMedium_, LineThickness::Medium);
    thickness_->addButton(radThick_, LineThickness::Thick);

    // This order of frames matches the order and okOf arrays in showState; frames_[i] always means
    // the same kind of edit.
    const char* frameNames[] = {"framEditText", "framEditAxis", "framEditLine", "framArrow",
                                "framEditTitle"};
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        frames_[i] = new QGroupBox;
        frames_[i]->setObjectName(frameNames[i]);
    }

    // framEditText
    {
        auto* form = new QFormLayout;
        form->addRow(label("&Text:", txtEditText_), txtEditText_);
        form->addRow(label("C&olour:", colourLists_[0]), colourLists_[0]);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(addButton(frames_[0], "cmdOKeditText", "OK"));
        buttons->addWidget(addButton(frames_[0], "cmdDeleteTextEdit", "&Delete"));
        buttons->addWidget(addButton(frames_[0], "cmdCancelText", "Cancel"));
        auto* v = new QVBoxLayout(frames_[0]);
        v->addLayout(form);
        v->addLayout(buttons);
    }
    // framEditAxis
    {
        auto* form = new QFormLayout;
        form->addRow(label("&Title:", txtAxis_), txtAxis_);
        form->addRow(label("C&olour:", colourLists_[2]), colourLists_[2]);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(addButton(frames_[1], "cmdOkAxis", "OK"));
        buttons->addWidget(addButton(frames_[1], "cmdCancelAxis", "Cancel"));
        auto* v = new QVBoxLayout(frames_[1]);
        v->addLayout(form);
        v->addLayout(buttons);
    }
    // framEditLine
    {
        auto* radios = new QHBoxLayout;
        radios->addWidget(radThin_);
        radios->addWidget(radMedium_);
        radios->addWidget(radThick_);
        auto* form = new QFormLayout;
        form->addRow(label("C&olour:", colourLists_[1]), colourLists_[1]);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(addButton(frames_[2], "cmdOKeditLine", "OK"));
        buttons->addWidget(addButton(frames_[2], "cmdDeleteLine", "&Delete"));
        buttons->addWidget(addButton(frames_[2], "cmdCancelLine", "Cancel"));
        auto* v = new QVBoxLayout(frames_[2]);
        v->addLayout(radios);
        v->addLayout(form);
        v->addLayout(buttons);
    }
    // framArrow
    {
        auto* form = new QFormLayout;
        form->addRow(label("C&olour:", colourLists_[3]), colourLists_[3]);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(addButton(frames_[3], "cmdOkArrow", "OK"));
        buttons->addWidget(addButton(frames_[3], "cmdDeleteArrow", "&Delete"));
        buttons->addWidget(addButton(frames_[3], "cmdCancelArrow", "Cancel"));
        auto* v = new QVBoxLayout(frames_[3]);
        v->addLayout(form);
        v->addLayout(buttons);
    }
    // framEditTitle
    {
        auto* form = new QFormLayout;
        form->addRow(label("&Title:", txtTitle_), txtTitle_);
        auto* styles = new QHBoxLayout;
        styles->addWidget(chkBold_);
        styles->addWidget(chkItalic_);
        styles->addWidget(chkUnderline_);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(addButton(frames_[4], "cmdOkEditTitle", "OK"));
        buttons->addWidget(addButton(frames_[4], "cmdCancelEditText", "Cancel"));
        auto* v = new QVBoxLayout(frames_[4]);
        v->addLayout(form);
        v->addLayout(styles);
        v->addLayout(buttons);
    }
    auto* layout = new QVBoxLayout(this);
    // A fixed size constraint lets the dialog shrink or grow to fit whichever single frame is
    // visible.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QGroupBox* f : frames_) {
        layout->addWidget(f);
        // All frames start hidden; showState reveals only the one the logic selects.
        f->hide();
    }

    // The entries are read before the logic's method runs, so that method works on what the person
    // typed; finish then accepts only if the logic has hidden itself.
    auto ok = [this](const char* name, void (AnnotationEditLogic::*press)()) {
        connect(control<QPushButton>(name), &QPushButton::clicked, this, [this, press] {
            readEntries();
            (logic_.*press)();
            finish();
        });
    };
    ok("cmdOKeditText", &AnnotationEditLogic::okEditText);
    ok("cmdOkAxis", &AnnotationEditLogic::okAxis);
    ok("cmdOKeditLine", &AnnotationEditLogic::okEditLine);
    ok("cmdOkArrow", &AnnotationEditLogic::okArrow);
    ok("cmdOkEditTitle", &AnnotationEditLogic::okEditTitle);
    // All three Delete buttons share deleteAnnotation; like OK, they read the entries first.
    ok("cmdDeleteTextEdit", &AnnotationEditLogic::deleteAnnotation);
    ok("cmdDeleteLine", &AnnotationEditLogic::deleteAnnotation);
    ok("cmdDeleteArrow", &AnnotationEditLogic::deleteAnnotation);
    for (const char* name : {"cmdCancelText", "cmdCancelEditText", "cmdCancelLine", "cmdCancelAxis",
                             "cmdCancelArrow"}) {
        // Cancel rejects without calling readEntries, so nothing typed reaches the logic.
        connect(control<QPushButton>(name), &QPushButton::clicked, this, &QDialog::reject);
    }
    // QDialog also rejects on Escape and on closing the window, so the logic's cancel runs on
    // every way out other than accept.
    connect(this, &QDialog::rejected, this, [this] { logic_.cancel(); });

    // Loads the logic's starting state and shows it before the dialog is first displayed.
    logic_.load();
    showState();
}

QPushButton* AnnotationEditDialog::addButton(QWidget* frame, const char* name,
                                             const char* caption) {
    auto* b = new QPushButton(caption, frame);
    b->setObjectName(name);
    // The accessible name drops the mnemonic marker, so "&Delete" is read as "Delete".
    b->setAccessibleName(QString(caption).remove('&'));
    // With auto-default off, Enter triggers only the button that showState makes the default.
    b->setAutoDefault(false);
    return b;
}

void AnnotationEditDialog::showState() {
    const Frame frame = logic_.frame();
    const Frame order[] = {Frame::EditText, Frame::EditAxis, Frame::EditLine, Frame::Arrow,
                           Frame::EditTitle};
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        // Only the frame whose kind equals the logic's frame is visible; every frame gets the same
        // caption for the annotation kind.
        frames_[i]->setVisible(order[i] == frame);
        frames_[i]->setTitle(AnnotationEditLogic::captionOf(logic_.kind()));
    }
    setWindowTitle(AnnotationEditLogic::captionOf(logic_.kind()));
    // The logic keeps CR LF breaks; the CRs are removed for the text box, and fromPlainText adds
    // them back.
    txtEditText_->setPlainText(QString::fromStdString(logic_.editText).remove('\r'));
    txtAxis_->setText(QString::fromStdString(logic_.axisText));
    txtTitle_->setText(QString::fromStdString(logic_.titleText));
    for (std::size_t i = 0; i < colourLists_.size(); ++i) {
        colourLists_[i]->setCurrentIndex(
            logic_.selected(static_cast<AnnotationEditLogic::ColourList>(i)));
    }
    // Exclusivity is turned off for a moment so that all three radios can end up unchecked when
    // thicknessCode matches no button, which an exclusive group would not allow.
    thickness_->setExclusive(false);
    for (QAbstractButton* b : thickness_->buttons()) {
        b->setChecked(thickness_->id(b) == logic_.thicknessCode);
    }
    thickness_->setExclusive(true);
    chkBold_->setChecked(logic_.bold);
    chkItalic_->setChecked(logic_.italic);
    chkUnderline_->setChecked(logic_.underline);
    // The OK of the shown frame is the default button.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setDefault(false);
    }
    const char* okOf[] = {"cmdOKeditText", "cmdOkAxis", "cmdOKeditLine", "cmdOkArrow",
                          "cmdOkEditTitle"};
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (order[i] == frame) {
            control<QPushButton>(okOf[i])->setDefault(true);
        }
    }
}

// Copies every widget into the logic's public fields; the OK, Delete and colour handlers read them
// from there.
void AnnotationEditDialog::readEntries() {
    logic_.editText = fromPlainText(txtEditText_->toPlainText());
    logic_.axisText = txtAxis_->text().toStdString();
    logic_.titleText = txtTitle_->text().toStdString();
    for (std::size_t i = 0; i < colourLists_.size(); ++i) {
        logic_.select(static_cast<AnnotationEditLogic::ColourList>(i),
                      colourLists_[i]->currentIndex());
    }
    // checkedId is -1 when no radio is checked; that case is stored as 0.
    logic_.thicknessCode = std::max(0, thickness_->checkedId());
    logic_.bold = chkBold_->isChecked();
    logic_.italic = chkItalic_->isChecked();
    logic_.underline = chkUnderline_->isChecked();
}

void AnnotationEditDialog::finish() {
    // If the logic is still visible, for example because it rejected the entries, the dialog stays
    // open.
    if (!logic_.visible()) {
        accept();
    }
}

void AnnotationEditDialog::prepareEdit(int kind, long annotNr, const std::string& text, long colour,
                                       int code) {
    // No coordinates or screen place are known here, so all of them are passed as zero.
    logic_.setupEdit(kind, annotNr, text, colour, code, 0, 0, 0, 0, 0, 0);
    showState();
}

void AnnotationEditDialog::prepareTitle(int kind, const std::string& text, bool bold, bool italic,
                                        bool underline) {
    logic_.setupEditTitle(kind, text, bold, italic, underline, 0, 0);
    showState();
}

void AnnotationEditDialog::showModal() {
    // Nothing is shown when the logic's setup has left it hidden.
    if (!logic_.visible()) {
        return;
    }
    adjustSize();
    // A negative left means no place has been set (the default is -1, -1), so the dialog keeps the
    // position Qt gives it.
    if (place_.left >= 0) {
        // Kept on the screen that holds the place.
        QPoint p(place_.left, place_.top);
        // If the point lies on no screen, the primary screen is used instead.
        if (QScreen* screen = QGuiApplication::screenAt(p) ? QGuiApplication::screenAt(p)
                                                           : QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            // Keeps the whole dialog on the screen's available area; the max keeps the upper bound
            // at or above the lower one when the dialog is wider than the screen. For example,
            // with the area spanning 0 to 1919, a width of 400 and x = 1800, x becomes 1519.
            p.setX(std::clamp(p.x(), room.left(), std::max(room.left(), room.right() - width())));
            p.setY(std::clamp(p.y(), room.top(), std::max(room.top(), room.bottom() - height())));
        }
        move(p);
    }
    const Frame frame = logic_.frame();
    // Focus goes to the first entry of the visible frame; the arrow frame has only its colour
    // list.
    QWidget* first = frame == Frame::EditText    ? static_cast<QWidget*>(txtEditText_)
                     : frame == Frame::EditAxis  ? static_cast<QWidget*>(txtAxis_)
                     : frame == Frame::EditTitle ? static_cast<QWidget*>(txtTitle_)
                     : frame == Frame::EditLine  ? static_cast<QWidget*>(radThin_)
                                                 : static_cast<QWidget*>(colourLists_[3]);
    first->setFocus();
    if (frame == Frame::EditText) {
        // Selecting all the text lets the person replace the annotation text by typing straight
        // away.
        txtEditText_->selectAll();
    }
    // Blocks until the dialog is accepted or rejected.
    exec();
}

void AnnotationEditDialog::setupEdit(int kind, long annotNr, const std::string& text, long colour,
                                     int code, double x1, double y1, double x2, double y2,
                                     long xpos, long ypos) {
    // Unlike prepareEdit, this passes the end points and screen position through to the logic.
    logic_.setupEdit(kind, annotNr, text, colour, code, x1, y1, x2, y2, xpos, ypos);
    showState();
    showModal();
}

void AnnotationEditDialog::setupEditTitle(int kind, const std::string& text, bool bold, bool italic,
                                          bool underline, long xpos, long ypos) {
    logic_.setupEditTitle(kind, text, bold, italic, underline, xpos, ypos);
    showState();
    showModal();
}
