/*
 * Test doubles that record calls as text lines in one log. RecordingGraphShell owns the log and a
 * Registry; each window it creates holds a reference to that log, adds its entry, then passes the
 * call to HeadlessGraphWindow. The shell's own dialog and tool methods only log, except that
 * openGraphEditDialog also runs onEditDialog. The destructor closes the data sets while the log
 * still exists.
 */
#include "tests/support/RecordingGraphShell.h"

#include <algorithm>

// log_ is a reference, so the shell's log must outlive every window made from it.
RecordingGraphWindow::RecordingGraphWindow(std::vector<std::string>& log,
                                           const std::string& plotFileToLoad)
    : HeadlessGraphWindow(plotFileToLoad), log_(log) {}

void RecordingGraphWindow::initGraph(Graph* graph, long dataSetNr, long graphNr) {
    // Each entry is logged before the base call, so the log keeps call order even when the base
    // triggers further logged calls.
    log_.push_back("InitGraph " + std::to_string(dataSetNr) + " " + std::to_string(graphNr));
    HeadlessGraphWindow::initGraph(graph, dataSetNr, graphNr);
}

void RecordingGraphWindow::load() {
    log_.push_back("Load " + plotFileToLoad_);
    HeadlessGraphWindow::load();
}

void RecordingGraphWindow::setCaption(const std::string& caption) {
    log_.push_back("SetCaption " + caption);
    HeadlessGraphWindow::setCaption(caption);
}

void RecordingGraphWindow::setCurRootCaption(const std::string& caption) {
    log_.push_back("SetCurRootCaption " + caption);
    HeadlessGraphWindow::setCurRootCaption(caption);
}

void RecordingGraphWindow::setData(const std::vector<double>& x, const std::vector<double>& y,
                                   long n, double xmin, double xmax, double ymin, double ymax) {
    log_.push_back("SetData " + std::to_string(n));
    // ymin and ymax are kept so tests can check the range handed to the window.
    setDataYmin = ymin;
    setDataYmax = ymax;
    HeadlessGraphWindow::setData(x, y, n, xmin, xmax, ymin, ymax);
}

void RecordingGraphWindow::reSetData(const std::vector<double>& x, const std::vector<double>& y,
                                     long n, bool refresh) {
    log_.push_back("ReSetData " + std::to_string(n));
    HeadlessGraphWindow::reSetData(x, y, n, refresh);
}

void RecordingGraphWindow::resetAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    log_.push_back("ResetAxisLimits");
    HeadlessGraphWindow::resetAxisLimits(xmin, ymin, xmax, ymax);
}

// Logs and records the code, lets the base handle it, then runs onMessage last, so the hook acts
// on a window that has already processed the message.
void RecordingGraphWindow::processMsg(long code) {
    log_.push_back("ProcessMsg " + std::to_string(code));
    messages.push_back(code);
    HeadlessGraphWindow::processMsg(code);
    if (onMessage) {
        onMessage(code);
    }
}

void RecordingGraphWindow::exitClose() {
    log_.push_back("ExitClose " + std::to_string(graphNr()));
    HeadlessGraphWindow::exitClose();
}

RecordingGraphShell::RecordingGraphShell() = default;

// Data sets are closed in the body, while log_ and windows_ still exist, since closing windows can
// still log ExitClose; members are destroyed only after the body.
RecordingGraphShell::~RecordingGraphShell() {
    registry_.closeAllDataSets();
}

std::unique_ptr<GraphWindowInterface> RecordingGraphShell::createGraphWindow() {
    // The plot file is read from the registry when the window is made, not later.
    auto w = std::make_unique<RecordingGraphWindow>(log_, registry_.plotFileToLoad());
    // A raw pointer is kept while ownership passes to the caller, so an entry dangles once its
    // graph goes.
    windows_.push_back(w.get());
    return w;
}

void RecordingGraphShell::showToolPalette(bool visible) {
    log_.push_back(std::string("showToolPalette ") + (visible ? "1" : "0"));
}
void RecordingGraphShell::pressTool(const std::string& toolKey) {
    log_.push_back("pressTool " + toolKey);
}
void RecordingGraphShell::arrangeIcons() {
    log_.push_back("arrangeIcons");
}
void RecordingGraphShell::showIntroBox() {
    log_.push_back("showIntroBox");
}
void RecordingGraphShell::showOpenSetDialog() {
    log_.push_back("showOpenSetDialog");
}
void RecordingGraphShell::openPointsBox() {
    log_.push_back("openPointsBox");
}
void RecordingGraphShell::closePointsBox() {
    log_.push_back("closePointsBox");
}
void RecordingGraphShell::openAxisDialog(double, double, double, double) {
    log_.push_back("openAxisDialog");
}
void RecordingGraphShell::closeAxisDialog() {
    log_.push_back("closeAxisDialog");
}
void RecordingGraphShell::clearPickedPoints() {
    log_.push_back("clearPickedPoints");
}
void RecordingGraphShell::setPickedPointsGraph(long dataSetNr, long graphNr) {
    log_.push_back("setPickedPointsGraph " + std::to_string(dataSetNr) + " " +
                   std::to_string(graphNr));
}

// Matches a whole entry exactly, such as "pressTool " plus the key.
bool RecordingGraphShell::logged(const std::string& entry) const {
    return std::find(log_.begin(), log_.end(), entry) != log_.end();
}

void RecordingGraphShell::showClickedPoint() {
    log_.push_back("showClickedPoint");
}

void RecordingGraphShell::openGraphEditDialog(int kind, long annotNr, const std::string& text,
                                              long colour, int code, long xpos, long ypos) {
    // Fields are joined with spaces and text is not escaped, so a text with spaces spreads over
    // several fields.
    log_.push_back("openGraphEditDialog " + std::to_string(kind) + " " + std::to_string(annotNr) +
                   " " + text + " " + std::to_string(colour) + " " + std::to_string(code) + " " +
                   std::to_string(xpos) + " " + std::to_string(ypos));
    if (onEditDialog) {
        onEditDialog(kind, annotNr);
    }
}

void RecordingGraphShell::openTitleEditDialog(int kind, const std::string& text, bool bold,
                                              bool italic, bool underline, long xpos, long ypos) {
    // bold, italic and underline appear as three digits with no separator, such as "100" for bold
    // only.
    log_.push_back("openTitleEditDialog " + std::to_string(kind) + " " + text + " " +
                   std::to_string(bold) + std::to_string(italic) + std::to_string(underline) + " " +
                   std::to_string(xpos) + " " + std::to_string(ypos));
}
