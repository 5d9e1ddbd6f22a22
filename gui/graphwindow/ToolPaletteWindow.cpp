/*
 * Builds the floating tool palette as one checkable toolbar action per entry of
 * ToolPalette::tools(). Each action gets a picture painted at run time and the tool's key as its
 * object name. All actions sit in one exclusive group, so just one stays pressed. Triggering an
 * action sends that key's message to the current graph through DataSetRegistry, while pressTool
 * only checks an action and sends nothing. Actions are found again by object name, so tool,
 * pressTool and pressedTool all work in keys, and the window is placed against the main window's
 * frame in twips turned into pixels.
 */
#include "gui/graphwindow/ToolPaletteWindow.h"

#include "core/graphwindow/ToolPalette.h"
#include "core/registry/DataSetRegistry.h"

#include <QAction>
#include <QActionGroup>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Twips become pixels by integer division by 15: 1070 twips give 71 pixels and 670 give 44.
constexpr int TwipsPerPixel = 15;

// Small drawn pictures of the tools, so that the palette needs no image files.
QIcon toolIcon(const QString& key) {
    // Paints on a transparent 24 by 24 pixmap, the same size as the toolbar's icon size; a key
    // matching no branch below gives a blank icon.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.6));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    if (key == "NormalMouse") {
        QPainterPath arrow;
        arrow.moveTo(7, 3);
        arrow.lineTo(7, 19);
        arrow.lineTo(11, 15);
        arrow.lineTo(14, 21);
        arrow.lineTo(16, 20);
        arrow.lineTo(13, 14);
        arrow.lineTo(18, 14);
        arrow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(arrow);
    } else if (key == "DrawText") {
        // The text tools change the shared font's pixel size before drawing, so each of them sets
        // its own size and none inherits another's.
        f.setPixelSize(17);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, "A");
    } else if (key == "ZoomGraph" || key == "UnzoomGraph") {
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
        p.setPen(QPen(Qt::black, 2.6));
        p.drawLine(QPointF(15, 15), QPointF(21, 21));
        p.setPen(QPen(Qt::black, 1.6));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (key == "ZoomGraph") {
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
        }
    } else if (key == "ShowDataValue") {
        p.drawLine(12, 2, 12, 22);
        p.drawLine(2, 12, 22, 12);
        p.setBrush(Qt::red);
        p.drawEllipse(QPointF(12, 12), 3, 3);
    } else if (key == "DrawLine") {
        p.setPen(QPen(Qt::red, 2.2));
        p.drawLine(4, 20, 20, 4);
    } else if (key == "CalcVOD") {
        f.setPixelSize(9);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, "VOD");
    } else if (key == "DrawArrow") {
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(4, 20, 19, 5);
        p.drawLine(19, 5, 12, 6);
        p.drawLine(19, 5, 18, 12);
    } else if (key == "ShowDelay") {
        p.drawLine(4, 8, 4, 18);
        p.drawLine(20, 8, 20, 18);
        p.drawLine(4, 13, 20, 13);
        f.setPixelSize(8);
        p.setFont(f);
        p.drawText(QRect(0, 0, 24, 10), Qt::AlignCenter, "dt");
    } else if (key == "PrintGraph") {
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(3, 9, 18, 9);
        p.setBrush(Qt::white);
        p.drawRect(7, 3, 10, 6);
        p.drawRect(7, 15, 10, 6);
    }
    return QIcon(pm);
}

} // namespace

// Qt::Tool with WindowDoesNotAcceptFocus and WA_ShowWithoutActivating let the palette show and be
// clicked without taking the focus from the window that has it.
ToolPaletteWindow::ToolPaletteWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowDoesNotAcceptFocus), mainWindow_(mainWindow),
      tbarMain_(new QToolBar(this)), group_(new QActionGroup(this)) {
    setObjectName("frmToolbar");
    setWindowTitle("Tools");
    setAttribute(Qt::WA_ShowWithoutActivating);
    tbarMain_->setObjectName("tbarMain");
    tbarMain_->setOrientation(Qt::Vertical);
    tbarMain_->setIconSize(QSize(24, 24));
    // In an exclusive group, checking any action unchecks the one pressed before, so pressTool
    // needs no unchecking of its own.
    group_->setExclusive(true);
    for (const PaletteTool& t : ToolPalette::tools()) {
        const QString key = t.key;
        QAction* a = tbarMain_->addAction(toolIcon(key), QString::fromUtf8(t.toolTip));
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(t.toolTip));
        a->setCheckable(true);
        group_->addAction(a);
        // The key is captured by value, so each lambda sends its own tool's message. triggered
        // comes from clicks and not from setChecked, which is why pressTool sends nothing.
        connect(a, &QAction::triggered, this, [key] {
            DataSetRegistry::sendCurGraphMsg(ToolPalette::messageForKey(key.toStdString()));
        });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tbarMain_);
    // The palette starts with NormalMouse pressed, and its size is then fixed to what the toolbar
    // needs.
    resetToolbar();
    adjustSize();
    setFixedSize(sizeHint());
}

// Looks the action up by object name among the toolbar's children, which is the key set in the
// constructor; an unknown key gives null.
QAction* ToolPaletteWindow::tool(const std::string& key) const {
    return tbarMain_->findChild<QAction*>(QString::fromStdString(key));
}

void ToolPaletteWindow::pressTool(const std::string& key) {
    if (QAction* a = tool(key)) {
        a->setChecked(true);
    }
}

// Gives an empty string when no action is checked.
std::string ToolPaletteWindow::pressedTool() const {
    QAction* a = group_->checkedAction();
    return a ? a->objectName().toStdString() : std::string();
}

// Does nothing without a main window. Example: a main frame with its right edge at x 1200 and its
// top at y 100 puts the palette at (1129, 144).
void ToolPaletteWindow::placeBesideMainWindow() {
    if (!mainWindow_) {
        return;
    }
    const QRect main = mainWindow_->frameGeometry();
    move(main.right() - 1070 / TwipsPerPixel, main.top() + 670 / TwipsPerPixel);
}

// Only a change of visibility acts, so a palette already shown is not moved back beside the main
// window.
void ToolPaletteWindow::showBesideMainWindow(bool visible) {
    if (visible == isVisible()) {
        return;
    }
    if (visible) {
        placeBesideMainWindow();
        show();
    } else {
        hide();
    }
}
