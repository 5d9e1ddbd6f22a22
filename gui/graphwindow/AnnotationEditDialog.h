#pragma once

#include "core/graphwindow/AnnotationEditLogic.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The annotation edit dialog ("Edit"): one frame per kind of edit, shown modal at the place
// its logic computes. Its behaviour is the AnnotationEditLogic it holds; this class shows that
// state and writes the person's entries back before OK.
class AnnotationEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit AnnotationEditDialog(QWidget* mainWindow);

    AnnotationEditLogic& logic() { return logic_; }
    // Fills the dialog for one edit, places it and shows it modal; answers once it is closed.
    // left, top: the dialog's place on the screen (pixels).
    void setupEdit(int kind, long annotNr, const std::string& text, long colour, int code,
                   double x1, double y1, double x2, double y2, long xpos, long ypos);
    void setupEditTitle(int kind, const std::string& text, bool bold, bool italic, bool underline,
                        long xpos, long ypos);
    // Fills the dialog without showing it (tests, and before exec).
    void prepareEdit(int kind, long annotNr, const std::string& text, long colour, int code);
    void prepareTitle(int kind, const std::string& text, bool bold, bool italic, bool underline);
    // The place of the next showing (pixels on the screen).
    void setPlace(int left, int top) { place_ = {left, top}; }

    template <typename T> T* control(const char* name) const { return findChild<T*>(name); }

private:
    void showState();
    void readEntries();
    void showModal();
    void finish();
    QPushButton* addButton(QWidget* frame, const char* name, const char* caption);

    AnnotationEditLogic logic_;
    std::array<QGroupBox*, 5> frames_{};
    QPlainTextEdit* txtEditText_;
    QLineEdit* txtAxis_;
    QLineEdit* txtTitle_;
    std::array<QComboBox*, 4> colourLists_{};
    QRadioButton* radThin_;
    QRadioButton* radMedium_;
    QRadioButton* radThick_;
    QButtonGroup* thickness_;
    QCheckBox* chkBold_;
    QCheckBox* chkItalic_;
    QCheckBox* chkUnderline_;
    AnnotationEditLogic::Place place_{-1, -1};
};
