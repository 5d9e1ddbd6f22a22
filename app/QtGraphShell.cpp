/*
 * Answers msgGraphs' requests for windows by forwarding each one to the window, dialog or MDI area
 * that frmMDImain exposes. Graph windows are made as frmpeGraph in the main window's MDI area.
 */
#include "app/QtGraphShell.h"

#include "app/frmMDImain.h"
#include "app/frmOpenSet.h"
#include "graphs/qt/MdiArrange.h"
#include "graphs/qt/frmChangeAxes.h"
#include "graphs/qt/frmToolbar.h"
#include "graphs/qt/frmpeGraph.h"

std::unique_ptr<GraphWindowInterface> QtGraphShell::createGraphWindow() {
    // The new window is built on the main window's MDI area, and the caller owns it through the
    // returned unique_ptr.
    return std::make_unique<frmpeGraph>(main_.mdiArea());
}

void QtGraphShell::showToolPalette(bool visible) {
    main_.toolPalette()->SetVisible(visible);
}

void QtGraphShell::pressTool(const std::string& toolKey) {
    main_.toolPalette()->pressTool(toolKey);
}

void QtGraphShell::arrangeIcons() {
    // Lays out the minimized graph windows of that MDI area.
    MdiArrange::arrangeIcons(main_.mdiArea());
}

void QtGraphShell::showIntroBox() {
    main_.ShowIntroBox();
}

void QtGraphShell::showOpenSetDialog() {
    main_.openSetDialog()->Setup();
}

void QtGraphShell::openAxisDialog(double xmin, double ymin, double xmax, double ymax) {
    main_.axisDialog()->InitAxisDialog(xmin, ymin, xmax, ymax);
}

void QtGraphShell::closeAxisDialog() {
    main_.axisDialog()->CloseAxisBox();
}
