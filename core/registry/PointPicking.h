#pragma once

#include "core/registry/PickedPointStore.h"

#include <string>

// The picked-point store of the registry in force (Registry::current()) and the texts made from
// it. The graph windows put clicked points in, the points box chooses Point 1 and Point 2 and
// the two-point functions read them. Times in the data set's time unit, values in distance units.
namespace PointPicking {

PickedPointStore& store();

// The graph that the points box works on.
void setCurGraph(long graphNr, long dataSetNr);
// Stores the clicked point of the current graph, then shows the points box with it. A graph
// without a cell in the store shows why and stores nothing.
void setClickedPoint(double time, double value);
bool getClickedPoint(double& time, double& value);
bool copyClickedToPoint(int n);
bool getTwoPoints(double& t1, double& y1, double& t2, double& y2);
// The result text as the system shows it, and the statistics that go beside it (or "").
void setCurResult(const std::string& text, const std::string& detail = {});
// Empties every cell (a data set was opened).
void clearPickedPoints();
// The text Copy puts on the clipboard for the current graph (CR LF line breaks); a result's
// statistics follow it, a line each.
std::string copyPointInfo(const std::string& yUnits);

// "0.0000" + "," + "0.00000": the current point as the box shows it.
std::string clickedPointText(double time, double value);
// "0.0000" + "," + "0.000000": Point 1 or Point 2 as the box shows it.
std::string selectedPointText(double time, double value);
extern const char* const NoCellMessage;

} // namespace PointPicking
