#pragma once

class QMdiArea;
class QWidget;

// Arrangements of the child windows of the main window's MDI area, as its "&Window" menus ask.
namespace MdiArrange {

// Visible, not minimized windows one above another, each the area's full width.
void tileHorizontally(QMdiArea* area);
// Visible, not minimized windows side by side, each the area's full height.
void tileVertically(QMdiArea* area);
void cascade(QMdiArea* area);
// Minimized windows in a row along the bottom of the area, left to right.
void arrangeIcons(QMdiArea* area);

// The About box, shown modal.
void showAboutBox(QWidget* parent);

} // namespace MdiArrange
