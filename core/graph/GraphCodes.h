#pragma once

// The numbered codes that pass between the tools, the data set, the graph objects and their
// windows. The numbers are fixed: stored settings and the points box rely on them.

// Messages to a graph window (Graph::processGraphMsg, DataSetRegistry::sendCurGraphMsg). Any other
// code is accepted and has no effect.
namespace GraphMsg {
// Tools of the palette.
constexpr long NormalMouse = 1;
constexpr long ZoomGraph = 2;
constexpr long ShowDataValue = 3;
constexpr long DrawArrow = 4;
constexpr long UnzoomGraph = 5;
constexpr long DrawLine = 6;
constexpr long PrintGraph = 7;
constexpr long DrawText = 8;
constexpr long CalcVOD = 9;
constexpr long ShowDelay = 10;
// From the data set: rebuild the Y axis title, restore from minimized, take the input focus.
constexpr long RebuildYAxisTitle = 43;
constexpr long RestoreNormal = 44;
constexpr long TakeFocus = 45;
// From the points box, on its picked points.
constexpr long Vod2Pt = 61;
constexpr long VodLR = 62;
constexpr long DeltaT = 63;
constexpr long DeltaY = 64;
constexpr long Average = 65;
constexpr long Integral = 66;
constexpr long IntegralToBaseline = 68;
constexpr long ZoomAtPoint = 73;
} // namespace GraphMsg

// Value codes of Graph::graphValue: the current (zoomed) range and the channel.
namespace GraphValue {
constexpr long XMin = 201;
constexpr long XMax = 202;
constexpr long YMin = 203;
constexpr long YMax = 204;
constexpr long Channel = 211;
} // namespace GraphValue

// String codes of Graph::getGraphString and setGraphString; EventTitle is the data set's
// (DataSet::setCurGraphStr), YUnits is read only and YAxisTitle write only on a graph object.
namespace GraphString {
constexpr long MainTitle = 222;
constexpr long SubTitle = 223;
constexpr long XAxisTitle = 224;
constexpr long YAxisTitle = 225;
constexpr long EventTitle = 226;
constexpr long YUnits = 227;
} // namespace GraphString

// The graph type Save As hands DataSet::saveGraphAs for the sub-graph it makes of a view.
namespace GraphKind {
constexpr int SubGraph = 16;
} // namespace GraphKind

// Annotation types of a chart state: a text, the head of an arrow (its tail is the text before
// it), the start of a thin, medium or thick line (its end is the annotation after it).
namespace AnnotationType {
constexpr int Text = 0;
constexpr int ArrowHead = 37;
constexpr int LineStartThin = 38;
constexpr int LineStartMedium = 43;
constexpr int LineStartThick = 44;
constexpr int LineEnd = 45;
} // namespace AnnotationType

// Line thickness codes of the annotation editing, for the line start types above.
namespace LineThickness {
constexpr int Thin = 13;
constexpr int Medium = 14;
constexpr int Thick = 15;
} // namespace LineThickness

// What an annotation edit concerns (GraphEdit::kind, TitleEdit::kind): the editing dialog's
// frame and the window's handling of the edit.
namespace EditKind {
constexpr int Text = 1;
constexpr int XAxisTitle = 4;
constexpr int YAxisTitle = 5;
constexpr int MainTitle = 7;
constexpr int SubTitle = 8;
constexpr int LineStart = 11; // a line, reached through its start
constexpr int LineEnd = 12;   // a line, reached through its end
constexpr int ArrowHead = 16;
constexpr int Delete = 101; // the annotation is deleted; no dialog
} // namespace EditKind
