#pragma once

#include "core/graph/GraphEdit.h"

#include <memory>
#include <string>

class DataSet;
class GraphShell;

// The registry of the data sets opened in this run of the program, the current graph, and the
// routing of graph messages from the tool windows to the current graph's window: every function
// works on the registry in force (Registry::current()).
namespace DataSetRegistry {

// Installs the program's windows (not owned) in the registry in force; nullptr restores its
// headless ones.
void setGraphShell(GraphShell* shell);
GraphShell& graphShell();

// Opens a set file into the next slot. Failures are reported by the data set; answers false
// and leaves the slot empty for the next open. Without series, the graphs build no plot series
// when they open (a command that only calculates needs none); a replot builds them.
bool openDataSet(const std::string& setFile, bool silent, bool series = true);
// Why the last openDataSet failed (the data set's openingFailure), empty after one that succeeded.
const std::string& lastOpeningFailure();
void closeAllDataSets();
void exitGraphsToIntro();
void exitGraphsToOpenSet();
bool dataSetsOpen();
long dataSetCount();
// The data set of a slot, or nullptr.
DataSet* dataSet(long dataSetNr);
DataSet* curDataSet();

void setCurGraph(long dataSetNr, long graphNr);
long curDataSetNr();
long curGraphNr();
// Delivers a code to the current graph's window; a code arriving while another is being
// delivered is dropped.
void sendCurGraphMsg(long code);
void focusCurGraph();
double curGraphValue(long code);
std::string curGraphString(long code);
void setCurGraphString(long code, const std::string& text);
void setCurGraphAxisLimits(double xmin, double ymin, double xmax, double ymax);
void saveCurGraphAs(const std::string& title, int type);

// Edits from the edit dialog to the current graph's window; dropped for a negative graph
// number.
void sendCurGraphEdit(const GraphEdit& edit);
void sendCurGraphEditTitle(const TitleEdit& edit);
// The edit dialog for one edit (modal); xpos, ypos: the pointer in the graph window (pixels).
void openGraphEditDialog(int kind, long annotNr, const std::string& text, long colour, int code,
                         long xpos, long ypos);
void openTitleEditDialog(int kind, const std::string& text, bool bold, bool italic, bool underline,
                         long xpos, long ypos);

void openAxisDialog(double xmin, double ymin, double xmax, double ymax);
void closeAxisDialog();
bool axisDialogOpen();
void axisDialogClosed();
void openPointsBoxForGraph();
void closePointsBoxIfOpen();
bool pointsBoxOpen();
void pointsBoxClosed();

// Presses the palette's NormalMouse tool, then sends GraphMsg::TakeFocus to the current graph.
void resetGraphToolbar();
void setToolbarZoom();
void setToolbarDataCursor();

// The graph windows' activation, shared by all of them: activating one makes its graph current,
// which may activate another. enterActivation answers false at the third level down;
// activationDone ends the outermost one.
bool enterActivation();
void activationDone();
int activationDepth();

void setPlotFileToLoad(const std::string& name);
const std::string& plotFileToLoad();

// LineThickness codes to the AnnotationType of their line start and back; anything
// else answers false.
bool lineTypeFromThicknessCode(int code, int& type);
bool thicknessCodeFromLineType(int type, int& code);

} // namespace DataSetRegistry
