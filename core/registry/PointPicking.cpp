/*
 * Forwards each picking call to the picked-point store of Registry::current(), looked up afresh on
 * every call so that a registry installed by ScopedRegistry takes effect at once, and builds the
 * texts that the points box and Copy make from a cell. Only setClickedPoint also drives windows:
 * it opens the points box and shows the point only after the store accepted it, and shows
 * NoCellMessage when it did not. copyPointInfo reads the current cell, or an empty one when the
 * current graph has none.
 */
#include "core/registry/PointPicking.h"

#include "core/base/Messages.h"
#include "core/base/NumberFormat.h"
#include "core/registry/GraphShell.h"
#include "core/registry/Registry.h"

#include <algorithm>

namespace {

PickedPointStore& theStore() {
    return Registry::current().pickedPoints();
}

} // namespace

namespace PointPicking {

const char* const NoCellMessage =
    "Points cannot be kept for this graph.[nl]The points box keeps graphs 1 to 127 of data "
    "sets 1 to 64.";

PickedPointStore& store() {
    return theStore();
}

void setCurGraph(long graphNr, long dataSetNr) {
    theStore().setCurGraph(graphNr, dataSetNr);
}

void setClickedPoint(double time, double value) {
    if (!theStore().setClickedPoint(time, value)) {
        // Nothing was stored, so the points box is neither opened nor updated for a graph outside
        // the store's numbers.
        Messages::showMessage(NoCellMessage);
        return;
    }
    Registry& registry = Registry::current();
    registry.openPointsBoxForGraph();
    registry.graphShell().showClickedPoint();
}

bool getClickedPoint(double& time, double& value) {
    return theStore().getClickedPoint(time, value);
}

bool copyClickedToPoint(int n) {
    return theStore().copyClickedToPoint(n);
}

bool getTwoPoints(double& t1, double& y1, double& t2, double& y2) {
    return theStore().getTwoPoints(t1, y1, t2, y2);
}

void setCurResult(const std::string& text, const std::string& detail) {
    theStore().setCurResult(text, detail);
}

void clearPickedPoints() {
    theStore().clear();
}

std::string clickedPointText(double time, double value) {
    return formatNumber(time, "0.0000") + "," + formatNumber(value, "0.00000");
}

std::string selectedPointText(double time, double value) {
    return formatNumber(time, "0.0000") + "," + formatNumber(value, "0.000000");
}

std::string copyPointInfo(const std::string& yUnits) {
    const std::string br = "\r\n";
    const PickedPoint none;
    // A graph without a cell copies as though nothing had been picked: the lines keep their units
    // but have blank numbers.
    const PickedPoint* p = theStore().current();
    if (!p) {
        p = &none;
    }
    // One line "time ms, value units" ending in CR LF; an unset point still writes " ms, " and the
    // units, only without the two numbers.
    auto line = [&](bool set, double t, double v, const char* timePattern,
                    const char* valuePattern) {
        const std::string ts = set ? formatNumber(t, timePattern) : std::string();
        const std::string vs = set ? formatNumber(v, valuePattern) : std::string();
        return ts + " ms, " + vs + " " + yUnits + br;
    };
    // With a result the text is a blank line, Point 1, Point 2, the result, then each line of
    // resultDetail; without one, a blank line and the clicked point.
    if (p->hasResult) {
        std::string text = br + line(p->pt1Set, p->pt1Time, p->pt1Value, "0.0000", "0.000000") +
                           line(p->pt2Set, p->pt2Time, p->pt2Value, "0.0000", "0.000000") +
                           p->result + br;
        // Splits resultDetail at each "\n". min turns find's npos into the size, so a last line
        // without a break is kept, and a trailing "\n" adds no empty line because from then equals
        // the size. E.g. "a\r\nb" gives "a" and "b", the '\r' dropped so that each line ends in
        // exactly one CR LF.
        std::size_t from = 0;
        while (from < p->resultDetail.size()) {
            const std::size_t end =
                std::min(p->resultDetail.find('\n', from), p->resultDetail.size());
            std::string detailLine = p->resultDetail.substr(from, end - from);
            if (!detailLine.empty() && detailLine.back() == '\r') {
                detailLine.pop_back();
            }
            text += detailLine + br;
            from = end + 1;
        }
        return text;
    }
    return br + line(p->hasClickedPoint, p->clickedTime, p->clickedValue, "0.0000", "0.00000");
}

} // namespace PointPicking
