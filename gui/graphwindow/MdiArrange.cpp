/*
 * Lays out the MDI area's child windows for the window menu commands. The two tiling functions
 * take the visible, not minimized windows in creation order, restoring any maximized one first,
 * and split the viewport among them. They leave a strip at the bottom as tall as a minimized
 * window so the icons stay uncovered. arrangeIcons packs the minimized windows into rows from the
 * bottom up, and cascade leaves the work to Qt.
 */
#include "gui/graphwindow/MdiArrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

namespace MdiArrange {

namespace {

QList<QMdiSubWindow*> normalWindows(QMdiArea* area) {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isVisible() && !w->isMinimized()) {
            if (w->isMaximized()) {
                w->showNormal();
            }
            out.append(w);
        }
    }
    return out;
}

// The first visible minimized window found sets the reserve, so icons are taken to share one
// height; with none minimized the reserve is 0.
int iconReserve(QMdiArea* area) {
    for (QMdiSubWindow* w : area->subWindowList()) {
        if (w->isVisible() && w->isMinimized()) {
            return w->height();
        }
    }
    return 0;
}

} // namespace

void tileHorizontally(QMdiArea* area) {
    const auto windows = normalWindows(area);
    if (windows.isEmpty()) {
        return;
    }
    const QRect r = area->viewport()->rect();
    // Integer division leaves the remainder unused at the bottom: a 600-pixel viewport, a 30-pixel
    // reserve and 4 windows give 142 pixels each, filling 568 of 570.
    const int height = (r.height() - iconReserve(area)) / static_cast<int>(windows.size());
    int y = 0;
    for (QMdiSubWindow* w : windows) {
        w->setGeometry(0, y, r.width(), height);
        y += height;
    }
}

void tileVertically(QMdiArea* area) {
    const auto windows = normalWindows(area);
    if (windows.isEmpty()) {
        return;
    }
    const QRect r = area->viewport()->rect();
    // Likewise 1000 pixels over 3 windows gives 333 each and leaves one column empty at the right.
    const int width = r.width() / static_cast<int>(windows.size());
    int x = 0;
    for (QMdiSubWindow* w : windows) {
        w->setGeometry(x, 0, width, r.height() - iconReserve(area));
        x += width;
    }
}

void cascade(QMdiArea* area) {
    area->cascadeSubWindows();
}

void arrangeIcons(QMdiArea* area) {
    const QRect r = area->viewport()->rect();
    int x = 0;
    // y is the bottom of the current row, starting at the viewport's bottom edge.
    int y = r.height();
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isVisible() || !w->isMinimized()) {
            continue;
        }
        // A new row starts only when the row already holds an icon, so an icon wider than the
        // viewport still gets a place of its own; the row moves up by the height of the icon that
        // opens it.
        if (x > 0 && x + w->width() > r.width()) {
            x = 0;
            y -= w->height();
        }
        w->move(x, y - w->height());
        x += w->width();
    }
}

void showAboutBox(QWidget* parent) {
    QMessageBox::about(parent, "About QN2Analyze",
                       "<b>QN2Analyze</b> " QN2_VERSION_TEXT
                       "<p>Velocity of detonation analysis for the QuenloII recorder: "
                       "retrieve tests, open data sets, zoom, pick points, calculate VOD and "
                       "export data and pictures.</p>"
                       "<p>Zandor Instruments</p>");
}

} // namespace MdiArrange
