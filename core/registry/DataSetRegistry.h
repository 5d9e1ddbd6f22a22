#pragma once

#include "core/graph/GraphEdit.h"

#include <memory>
#include <string>

class DataSet;
class GraphShell;

// The registry of the data sets opened in this run of the program, the current graph, and the
// routing of graph messages from the tool windows to the current graph's window.
namespace DataSetRegistry {

// Installs the program's windows (not owned); nullptr restores the headless default.
void SetGraphShell(GraphShell* shell);
GraphShell& graphShell();

// Opens a set file into the next slot. Failures are reported by the data set; answers false
// and leaves the slot empty for the next open. Without series, the graphs build no plot series
// when they open (a command that only calculates needs none); a replot builds them.
bool OpenDataSet(const std::string& setFile, bool silent, bool series = true);
void CloseAllDataSets();
void ExitGraphsToIntro();
void ExitGraphsToOpenSet();
bool bDataSetsOpen();
long lDataSetCount();
// The data set of a slot, or nullptr.
DataSet* dataSet(long dataSetNr);
DataSet* CurDataSet();

void SetCurGraph(long dataSetNr, long graphNr);
long lCurDataSetNr();
long lCurGraphNr();
// Delivers a code to the current graph's window; a code arriving while another is being
// delivered is dropped.
void SendCurGraphMsg(long code);
void FocusCurGraph();
double dCurGraphValue(long code);
std::string sCurGraphString(long code);
void SetCurGraphString(long code, const std::string& text);
void SetCurGraphAxisLimits(double xmin, double ymin, double xmax, double ymax);
void SaveCurGraphAs(const std::string& title, int type);

// Edits from the edit dialog to the current graph's window; dropped for a negative graph
// number.
void SendCurGraphEdit(const GraphEdit& edit);
void SendCurGraphEditTitle(const TitleEdit& edit);
// The edit dialog for one edit (modal); xpos, ypos: the pointer in the graph window (pixels).
void OpenGraphEditDialog(int kind, long annotNr, const std::string& text, long colour, int code,
                         long xpos, long ypos);
void OpenTitleEditDialog(int kind, const std::string& text, bool bold, bool italic, bool underline,
                         long xpos, long ypos);

void OpenAxisDialog(double xmin, double ymin, double xmax, double ymax);
void CloseAxisDialog();
bool bAxisDialogOpen();
void AxisDialogClosed();
void OpenPointsBoxForGraph();
void ClosePointsBoxIfOpen();
bool bPointsBoxOpen();
void PointsBoxClosed();

// Presses the palette's NormalMouse tool, then sends GraphMsg::TakeFocus to the current graph.
void ResetGraphToolbar();
void SetToolbarZoom();
void SetToolbarDataCursor();

void SetPlotFileToLoad(const std::string& name);
const std::string& sPlotFileToLoad();

// LineThickness codes to the AnnotationType of their line start and back; anything
// else answers false.
bool LineTypeFromThicknessCode(int code, int& rType);
bool ThicknessCodeFromLineType(int type, int& rCode);

} // namespace DataSetRegistry
