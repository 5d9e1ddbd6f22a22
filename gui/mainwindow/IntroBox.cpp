/*
 * Builds the non-modal main menu box: a vertical toolbar of four painted buttons beside rich-text
 * labels, with the program's name as a title above. A button's triggered signal and a typed key
 * are both turned into an IntroCommand through IntroCommands and emitted as commandChosen, so the
 * box acts on none of them itself. showCentred sizes the box, centres it over the main window
 * through MainWindowRules and gives it the focus, so the keys work at once.
 */
#include "gui/mainwindow/IntroBox.h"

#include "core/appflow/MainWindowRules.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// The pictures of the four buttons, drawn so that the box needs no image files.
QIcon introIcon(const QString& key) {
    // Pictures are painted on a transparent 40 by 40 pixmap, matching the toolbar's icon size. Any
    // key other than the first three gets the red cross used for Exit.
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == "Analyze") {
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(4, 4, 32, 32);
        p.setPen(QPen(QColor(0, 0, 160), 2.5));
        p.drawPolyline(QPolygon(
            {QPoint(7, 32), QPoint(15, 31), QPoint(20, 22), QPoint(26, 12), QPoint(33, 8)}));
        p.setPen(QPen(Qt::red, 1.5));
        p.drawLine(17, 28, 31, 9);
    } else if (key == "Retrieve") {
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(QColor(250, 200, 60));
        p.drawRoundedRect(6, 6, 18, 28, 3, 3);
        p.setBrush(QColor(0, 120, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(24, 16), QPoint(36, 20), QPoint(24, 24)}));
    } else if (key == "Program") {
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(QColor(250, 200, 60));
        p.drawRoundedRect(6, 6, 28, 28, 3, 3);
        p.setPen(QPen(Qt::black, 2));
        for (int y : {14, 20, 26}) {
            p.drawLine(11, y, 29, y);
        }
    } else {
        p.setPen(QPen(QColor(160, 0, 0), 3));
        p.drawLine(10, 10, 30, 30);
        p.drawLine(30, 10, 10, 30);
    }
    return QIcon(pm);
}

} // namespace

IntroBox::IntroBox(QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow), tbarIntro_(new QToolBar(this)) {
    setObjectName("frmIntroBx");
    setWindowTitle(" Main Menu");
    setModal(false);
    tbarIntro_->setObjectName("tbarIntro");
    tbarIntro_->setOrientation(Qt::Vertical);
    tbarIntro_->setIconSize(QSize(40, 40));
    // The toolbar takes no focus, so key presses reach the dialog, where keyPressEvent turns them
    // into commands.
    tbarIntro_->setFocusPolicy(Qt::NoFocus);

    auto* title = new QLabel("QuenloII");
    title->setObjectName("lblNrChannelsTitle");
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    struct Entry {
        const char* key;
        const char* label;
        const char* labelName;
    };
    // Each entry gives the action's object name, its caption with & before the key letter, and the
    // object name of its label.
    const Entry entries[] = {{"Analyze", "&Analyze Data", "lblAnalyze"},
                             {"Retrieve", "&Retrieve Data", "lblRetrieve"},
                             {"Program", "Program QuenloII", "lblChangeSettings"},
                             {"ExitBtn", "  E&xit", "lblExit"}};
    auto* grid = new QGridLayout(this);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(tbarIntro_, 1, 0, 4, 1);
    // Labels fill rows 1 to 4 of column 1, beside the toolbar that spans those rows in column 0.
    int row = 1;
    for (const Entry& e : entries) {
        QAction* a = tbarIntro_->addAction(introIcon(e.key), QString(e.label).remove('&'));
        a->setObjectName(e.key);
        const std::string key = e.key;
        // The key is captured as a std::string copy, so each button reports its own command after
        // the loop's entry is gone.
        connect(a, &QAction::triggered, this,
                [this, key] { emit commandChosen(IntroCommands::commandForButton(key)); });
        // The caption's "&" marks its key, shown underlined.
        QString shown = QString(e.label).toHtmlEscaped().replace(' ', "&nbsp;");
        // Escaping first turns & into &amp;, which is five characters, so the marker and the one
        // letter after it, six characters, are replaced by that letter underlined. Example:
        // &Analyze Data becomes &amp;Analyze&nbsp;Data and then <u>A</u>nalyze&nbsp;Data. Spaces
        // become &nbsp; so the leading spaces of the exit caption survive, and a caption without &
        // is left plain.
        const int amp = shown.indexOf("&amp;");
        if (amp >= 0) {
            shown.replace(amp, 5 + 1, "<u>" + shown.mid(amp + 5, 1) + "</u>");
        }
        auto* label = new QLabel(shown);
        label->setObjectName(e.labelName);
        // The caption property keeps the unescaped caption, & included, beside the rich text that
        // is shown.
        label->setProperty("caption", QString(e.label));
        label->setTextFormat(Qt::RichText);
        QFont f = label->font();
        f.setPointSize(f.pointSize() + 3);
        label->setFont(f);
        grid->addWidget(label, row++, 1);
    }
    grid->setHorizontalSpacing(16);
    grid->setContentsMargins(18, 12, 24, 16);
    setFocusPolicy(Qt::StrongFocus);
}

// adjustSize comes first so that width() and height() are the box's real size when it is centred.
// centreFormInParent gives offsets inside the main window, which are added to its top-left corner.
// Without a main window the box shows where it already is.
void IntroBox::showCentred() {
    adjustSize();
    if (mainWindow_) {
        const QRect main = mainWindow_->geometry();
        int left = 0, top = 0;
        MainWindowRules::centreFormInParent(main.width(), main.height(), width(), height(), left, top);
        move(main.left() + left, main.top() + top);
    }
    show();
    raise();
    activateWindow();
    setFocus();
}

// Only the first character of the typed text counts, read as Latin-1. A key that gives a command
// is consumed, Escape is dropped so that the dialog does not close on it, and other keys go on to
// QDialog.
void IntroBox::keyPressEvent(QKeyEvent* event) {
    const IntroCommand c = event->text().isEmpty()
                               ? IntroCommand::None
                               : IntroCommands::commandForKey(event->text().at(0).toLatin1());
    if (c != IntroCommand::None) {
        emit commandChosen(c);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        return; // the box closes only through its commands
    }
    QDialog::keyPressEvent(event);
}

// A maximized box is returned to normal size each time it is activated, and the event then goes on
// to QDialog.
bool IntroBox::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isMaximized()) {
        showNormal();
    }
    return QDialog::event(event);
}
