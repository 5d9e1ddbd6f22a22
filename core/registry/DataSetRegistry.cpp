/*
 * Forwards each call to the registry in force, which reg() fetches anew on every call, so
 * replacing the current registry redirects all later calls at once without anything here being
 * reset. The edit dialogs and toolbar presses go straight to that registry's graph shell instead
 * of through the registry itself. The toolbar helpers press palette tools by key, and the line
 * helpers map between the three thickness codes and their line-start annotation types.
 */
#include "core/registry/DataSetRegistry.h"

#include "core/graph/GraphCodes.h"
#include "core/registry/GraphShell.h"
#include "core/registry/Registry.h"

namespace DataSetRegistry {

namespace {

Registry& reg() {
    return Registry::current();
}

} // namespace

void setGraphShell(GraphShell* shell) {
    reg().setGraphShell(shell);
}

GraphShell& graphShell() {
    return reg().graphShell();
}

bool openDataSet(const std::string& setFile, bool silent, bool series) {
    return reg().openDataSet(setFile, silent, series);
}

const std::string& lastOpeningFailure() {
    return reg().lastOpeningFailure();
}

void closeAllDataSets() {
    reg().closeAllDataSets();
}

void exitGraphsToIntro() {
    reg().exitGraphsToIntro();
}

void exitGraphsToOpenSet() {
    reg().exitGraphsToOpenSet();
}

bool dataSetsOpen() {
    return reg().dataSetCount() > 0;
}

long dataSetCount() {
    return reg().dataSetCount();
}

DataSet* dataSet(long dataSetNr) {
    return reg().dataSet(dataSetNr);
}

DataSet* curDataSet() {
    return reg().curDataSet();
}

void setCurGraph(long dataSetNr, long graphNr) {
    reg().setCurGraph(dataSetNr, graphNr);
}

long curDataSetNr() {
    return reg().curDataSetNr();
}

long curGraphNr() {
    return reg().curGraphNr();
}

void sendCurGraphMsg(long code) {
    reg().sendCurGraphMsg(code);
}

void focusCurGraph() {
    reg().focusCurGraph();
}

double curGraphValue(long code) {
    return reg().curGraphValue(code);
}

std::string curGraphString(long code) {
    return reg().curGraphString(code);
}

void setCurGraphString(long code, const std::string& text) {
    reg().setCurGraphString(code, text);
}

void setCurGraphAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    reg().setCurGraphAxisLimits(xmin, ymin, xmax, ymax);
}

void saveCurGraphAs(const std::string& title, int type) {
    reg().saveCurGraphAs(title, type);
}

void sendCurGraphEdit(const GraphEdit& edit) {
    reg().sendCurGraphEdit(edit);
}

void sendCurGraphEditTitle(const TitleEdit& edit) {
    reg().sendCurGraphEditTitle(edit);
}

void openGraphEditDialog(int kind, long annotNr, const std::string& text, long colour, int code,
                         long xpos, long ypos) {
    // Goes to the shell, not the registry; the headless shell keeps GraphShell's empty default, so
    // there it does nothing and answers at once.
    graphShell().openGraphEditDialog(kind, annotNr, text, colour, code, xpos, ypos);
}

void openTitleEditDialog(int kind, const std::string& text, bool bold, bool italic, bool underline,
                         long xpos, long ypos) {
    graphShell().openTitleEditDialog(kind, text, bold, italic, underline, xpos, ypos);
}

void openAxisDialog(double xmin, double ymin, double xmax, double ymax) {
    reg().openAxisDialog(xmin, ymin, xmax, ymax);
}

void closeAxisDialog() {
    reg().closeAxisDialog();
}

bool axisDialogOpen() {
    return reg().axisDialogOpen();
}

void axisDialogClosed() {
    reg().axisDialogClosed();
}

void openPointsBoxForGraph() {
    reg().openPointsBoxForGraph();
}

void closePointsBoxIfOpen() {
    reg().closePointsBoxIfOpen();
}

bool pointsBoxOpen() {
    return reg().pointsBoxOpen();
}

void pointsBoxClosed() {
    reg().pointsBoxClosed();
}

void resetGraphToolbar() {
    // pressTool only changes the palette and sends nothing to the graph, so focus is handed over
    // by the separate TakeFocus message that follows.
    graphShell().pressTool("NormalMouse");
    sendCurGraphMsg(GraphMsg::TakeFocus);
}

void setToolbarZoom() {
    graphShell().pressTool("ZoomGraph");
}

void setToolbarDataCursor() {
    graphShell().pressTool("ShowDataValue");
}

bool enterActivation() {
    return reg().enterActivation();
}

void activationDone() {
    reg().activationDone();
}

int activationDepth() {
    return reg().activationDepth();
}

void setPlotFileToLoad(const std::string& name) {
    reg().setPlotFileToLoad(name);
}

const std::string& plotFileToLoad() {
    return reg().plotFileToLoad();
}

bool lineTypeFromThicknessCode(int code, int& type) {
    // Each of the three thickness codes maps to one line-start type; type is left untouched when
    // the code is none of them.
    switch (code) {
    case LineThickness::Thin:
        type = AnnotationType::LineStartThin;
        return true;
    case LineThickness::Medium:
        type = AnnotationType::LineStartMedium;
        return true;
    case LineThickness::Thick:
        type = AnnotationType::LineStartThick;
        return true;
    default:
        return false;
    }
}

// The inverse of lineTypeFromThicknessCode: Medium gives LineStartMedium, which maps back to
// Medium; any other type leaves code unchanged and answers false.
bool thicknessCodeFromLineType(int type, int& code) {
    switch (type) {
    case AnnotationType::LineStartThin:
        code = LineThickness::Thin;
        return true;
    case AnnotationType::LineStartMedium:
        code = LineThickness::Medium;
        return true;
    case AnnotationType::LineStartThick:
        code = LineThickness::Thick;
        return true;
    default:
        return false;
    }
}

} // namespace DataSetRegistry
