/*
 * Implements GraphShell by forwarding each request to a window owned by the main window. New graph
 * windows are created in its MDI area. The tool palette, axis dialog, intro box and open-set
 * dialog are called directly, while points-box requests go to the points box's logic object.
 * Annotation and title edits first place the edit dialog near the active graph, then fill it.
 */
#include "gui/mainwindow/QtGraphShell.h"

#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/OpenSetDialog.h"
#include "core/graphwindow/AnnotationEditLogic.h"
#include "gui/graphwindow/MdiArrange.h"
#include "gui/graphwindow/AxisLimitsDialog.h"
#include "gui/graphwindow/AnnotationEditDialog.h"
#include "gui/graphwindow/PointsBox.h"
#include "gui/graphwindow/ToolPaletteWindow.h"
#include "gui/graphwindow/GraphWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>

std::unique_ptr<GraphWindowInterface> QtGraphShell::createGraphWindow() {
    return std::make_unique<GraphWindow>(main_.mdiArea());
}

void QtGraphShell::showToolPalette(bool visible) {
    main_.toolPalette()->showBesideMainWindow(visible);
}

void QtGraphShell::pressTool(const std::string& toolKey) {
    main_.toolPalette()->pressTool(toolKey);
}

void QtGraphShell::arrangeIcons() {
    MdiArrange::arrangeIcons(main_.mdiArea());
}

void QtGraphShell::showIntroBox() {
    main_.showIntroBox();
}

void QtGraphShell::showOpenSetDialog() {
    // The answer from setUp, whether a set was opened, is dropped here.
    main_.openSetDialog()->setUp();
}

void QtGraphShell::openAxisDialog(double xmin, double ymin, double xmax, double ymax) {
    main_.axisDialog()->initAxisDialog(xmin, ymin, xmax, ymax);
}

void QtGraphShell::closeAxisDialog() {
    main_.axisDialog()->closeAxisBox();
}

void QtGraphShell::openPointsBox() {
    main_.pointsBox()->logic().openPointsBox();
}

void QtGraphShell::closePointsBox() {
    main_.pointsBox()->logic().closePointsBoxFinal();
}

void QtGraphShell::clearPickedPoints() {
    main_.pointsBox()->logic().clearTexts();
}

// The data set and graph numbers are not passed on. The points box logic is only told that the
// current graph changed.
void QtGraphShell::setPickedPointsGraph(long, long) {
    main_.pointsBox()->logic().curGraphChanged();
}

void QtGraphShell::showClickedPoint() {
    main_.pointsBox()->logic().showClickedPoint();
}

void QtGraphShell::placeEditDialog(int kind, long xpos, long ypos) {
    // With no active graph window, the offset and height fall back to zero, so the dialog is
    // placed relative to the main window alone.
    QMdiSubWindow* graph = main_.mdiArea()->activeSubWindow();
    const QPoint mainTopLeft = main_.frameGeometry().topLeft();
    const QPoint graphInMain = graph ? graph->mapTo(&main_, QPoint(0, 0)) : QPoint(0, 0);
    const int graphHeight = graph ? graph->height() : 0;
    // Both positions 0 is taken to mean a new text, which AnnotationEditLogic::position places
    // differently from an existing one.
    const bool newText = xpos == 0 && ypos == 0;
    const AnnotationEditLogic::Place p = AnnotationEditLogic::position(
        kind, newText, mainTopLeft.x(), mainTopLeft.y(), graphInMain.x(), graphInMain.y(),
        graphHeight, static_cast<int>(xpos), static_cast<int>(ypos));
    main_.graphDialog()->setPlace(p.left, p.top);
}

void QtGraphShell::openGraphEditDialog(int kind, long annotNr, const std::string& text, long colour,
                                       int code, long xpos, long ypos) {
    // The dialog is placed before setupEdit fills it, and the same order holds for titles below.
    placeEditDialog(kind, xpos, ypos);
    main_.graphDialog()->setupEdit(kind, annotNr, text, colour, code, 0, 0, 0, 0, xpos, ypos);
}

void QtGraphShell::openTitleEditDialog(int kind, const std::string& text, bool bold, bool italic,
                                       bool underline, long xpos, long ypos) {
    placeEditDialog(kind, xpos, ypos);
    main_.graphDialog()->setupEditTitle(kind, text, bold, italic, underline, xpos, ypos);
}
