/*
 * Builds the points box's widgets and connects them to its PointsBoxLogic. The constructor makes
 * the read-only fields and one button per entry of PointsBoxLogic::buttons(). It then finds the
 * buttons again by object name to lay them out, chain the tab order and connect each click to a
 * logic call. The logic drives the box back through the PointsBoxView setters and showBox/hideBox,
 * and it decides whether a close request is accepted. The box starts hidden and is placed once, on
 * its first showing.
 */
#include "gui/graphwindow/PointsBox.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every field is read-only because only the logic writes into it; the width is a minimum, so the
// layout may still widen a field.
QLineEdit* textField(const char* name, const char* accessibleName, int width) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    field->setReadOnly(true);
    // Ask for fixed pitch outright: the desktop's fixed font may be named without it.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    field->setFont(font);
    field->setMinimumWidth(width);
    return field;
}

// Drops the mnemonic markers so the accessible name reads like the visible caption, e.g. "&Zoom"
// becomes "Zoom".
QString plain(const char* caption) {
    return QString(caption).remove('&');
}

} // namespace

// logic_ is declared after the fields and the layout, so it is built last, when everything it can
// reach through this view already exists.
PointsBox::PointsBox(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), mainWindow_(mainWindow),
      txtClickedPt_(textField("txtClickedPt", "Current point", 190)),
      txtSelectedPt_{textField("txtSelectedPt1", "Selected point 1", 190),
                     textField("txtSelectedPt2", "Selected point 2", 190)},
      txtPeakInfo_(textField("txtPeakInfo", "Result", 190)),
      txtResultDetail_(textField("txtResultDetail", "Statistics", 190)),
      infoLines_(new QVBoxLayout), logic_(*this) {
    setObjectName("frmShowPts");
    setWindowTitle(PointsBoxLogic::Caption);
    setAccessibleName(PointsBoxLogic::Caption);

    // The buttons get the box as parent but no layout yet; the code below finds them by name, so a
    // name missing from buttons() makes button() return nullptr there.
    for (const PointsBoxLogic::Button& b : PointsBoxLogic::buttons()) {
        auto* button = new QPushButton(b.caption, this);
        button->setObjectName(b.name);
        button->setAccessibleName(plain(b.caption));
        button->setAutoDefault(false);
        // toolTip is dereferenced, so it must not be null; an empty string leaves the button
        // without a tooltip.
        if (*b.toolTip) {
            button->setToolTip(b.toolTip);
            button->setAccessibleDescription(b.toolTip);
        }
    }
    auto* current = new QLabel("Current point");
    current->setBuddy(txtClickedPt_);

    auto* grid = new QGridLayout;
    grid->addWidget(current, 0, 0);
    grid->addWidget(txtClickedPt_, 0, 1);
    grid->addWidget(button("cmdSelectPt1"), 1, 0);
    grid->addWidget(txtSelectedPt_[0], 1, 1);
    grid->addWidget(button("cmdSelectPt2"), 2, 0);
    grid->addWidget(txtSelectedPt_[1], 2, 1);

    auto* functions = new QGridLayout;
    const char* order[] = {"cmdDeltaT", "cmdDeltaY",          "cmdAvg",  "cmdVod2pt",
                           "cmdVodLR",  "cmdImpulsePt1toPt2", "cmdZoom", "cmdCopy"};
    // Two rows of four, at row i / 4 and column i % 4: cmdVodLR, at index 4, lands in row 1,
    // column 0.
    for (int i = 0; i < 8; ++i) {
        functions->addWidget(button(order[i]), i / 4, i % 4);
    }
    infoLines_->setSpacing(2);
    infoLines_->addWidget(txtPeakInfo_);
    infoLines_->addWidget(txtResultDetail_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(grid);
    layout->addLayout(functions);
    layout->addLayout(infoLines_);

    // Tab order: each field after the button or label that names it, then the functions.
    QWidget* chain[] = {txtClickedPt_,
                        button("cmdSelectPt1"),
                        txtSelectedPt_[0],
                        button("cmdSelectPt2"),
                        txtSelectedPt_[1],
                        button("cmdDeltaT"),
                        button("cmdDeltaY"),
                        button("cmdAvg"),
                        button("cmdVod2pt"),
                        button("cmdVodLR"),
                        button("cmdImpulsePt1toPt2"),
                        button("cmdZoom"),
                        button("cmdCopy"),
                        txtPeakInfo_,
                        txtResultDetail_};
    // Each pair of neighbours is chained, so the 15 entries make 14 calls.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        setTabOrder(chain[i], chain[i + 1]);
    }

    // With this as the context object, each connection ends when the box is destroyed.
    connect(button("cmdSelectPt1"), &QPushButton::clicked, this, [this] { logic_.selectPt(1); });
    connect(button("cmdSelectPt2"), &QPushButton::clicked, this, [this] { logic_.selectPt(2); });
    connect(button("cmdDeltaT"), &QPushButton::clicked, this, [this] { logic_.deltaT(); });
    connect(button("cmdDeltaY"), &QPushButton::clicked, this, [this] { logic_.deltaY(); });
    connect(button("cmdAvg"), &QPushButton::clicked, this, [this] { logic_.avg(); });
    connect(button("cmdVod2pt"), &QPushButton::clicked, this, [this] { logic_.vod2pt(); });
    connect(button("cmdVodLR"), &QPushButton::clicked, this, [this] { logic_.leastSquaresVod(); });
    connect(button("cmdImpulsePt1toPt2"), &QPushButton::clicked, this,
            [this] { logic_.impulsePt1toPt2(); });
    connect(button("cmdZoom"), &QPushButton::clicked, this, [this] { logic_.zoom(); });
    connect(button("cmdCopy"), &QPushButton::clicked, this, [this] { logic_.copy(); });
    // The box is sized to its contents now, so showBox can use its width when placing it the first
    // time.
    adjustSize();
    hide();
}

QPushButton* PointsBox::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

void PointsBox::closeEvent(QCloseEvent* event) {
    if (logic_.queryClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void PointsBox::setClickedText(const std::string& text) {
    txtClickedPt_->setText(QString::fromStdString(text));
}

// Any n other than 1 or 2 is ignored here, while the txtSelectedPt accessor uses at() and throws.
void PointsBox::setSelectedText(int n, const std::string& text) {
    if (n == 1 || n == 2) {
        txtSelectedPt_[static_cast<std::size_t>(n - 1)]->setText(QString::fromStdString(text));
    }
}

void PointsBox::setPeakInfoText(const std::string& text) {
    txtPeakInfo_->setText(QString::fromStdString(text));
    // Cursor at 0, so a text longer than the field shows its beginning.
    txtPeakInfo_->setCursorPosition(0);
}

void PointsBox::setResultDetailText(const std::string& text) {
    // One line in the box; the lines as they are in the tooltip.
    const QString all = QString::fromStdString(text).remove('\r');
    txtResultDetail_->setText(QString(all).replace('\n', "; "));
    txtResultDetail_->setCursorPosition(0);
    txtResultDetail_->setToolTip(all);
}

void PointsBox::showBox() {
    // Placed only the first time; after that the box stays wherever it was left. With the main
    // window's right edge at 1900 and a box 300 wide, x = 1900 - 71 - 300 - 8 = 1521.
    if (!placed_ && mainWindow_) {
        // First shown left of the tool palette, near the main window's right edge.
        const QRect main = mainWindow_->frameGeometry();
        move(main.right() - 1070 / 15 - frameGeometry().width() - 8, main.top() + 150);
        placed_ = true;
    }
    show();
    // raise brings an already visible box back above the other windows.
    raise();
}

void PointsBox::hideBox() {
    hide();
}

bool PointsBox::boxVisible() const {
    return isVisible();
}
