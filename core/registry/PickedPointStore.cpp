/*
 * Keeps picked points per graph, one cell per graph and data set number in a map keyed by a flat
 * index, made on first write. Writes go to the current graph chosen by setCurGraph; reading an
 * in-range cell never written answers a shared empty cell and creates nothing. A clicked point
 * must be stored before copyClickedToPoint can make it point 1 or 2, and getTwoPoints answers only
 * once both are set.
 */
#include "core/registry/PickedPointStore.h"

namespace {

std::size_t indexOf(long graphNr, long dataSetNr) {
    // One row per data set and one column per graph, both counted from 1: graph 3 of data set 2 is
    // MaxGraphNr + 2. Only numbers that pass hasCell give a meaningful index.
    return static_cast<std::size_t>((dataSetNr - 1) * PickedPointStore::MaxGraphNr + (graphNr - 1));
}

const PickedPoint kEmptyCell{};

} // namespace

PickedPointStore::PickedPointStore() = default;

bool PickedPointStore::hasCell(long graphNr, long dataSetNr) {
    return graphNr >= 1 && graphNr <= MaxGraphNr && dataSetNr >= 1 && dataSetNr <= MaxDataSetNr;
}

void PickedPointStore::clear() {
    // Only the cells go; the current graph and data set numbers survive clearing.
    cells_.clear();
}

void PickedPointStore::setCurGraph(long graphNr, long dataSetNr) {
    curGraph_ = graphNr;
    curDataSet_ = dataSetNr;
}

const PickedPoint* PickedPointStore::cell(long graphNr, long dataSetNr) const {
    if (!hasCell(graphNr, dataSetNr)) {
        return nullptr;
    }
    const auto it = cells_.find(indexOf(graphNr, dataSetNr));
    // nullptr outside the ranges; in range but never written, the shared empty cell with every
    // flag false.
    return it == cells_.end() ? &kEmptyCell : &it->second;
}

const PickedPoint* PickedPointStore::current() const {
    return cell(curGraph_, curDataSet_);
}

PickedPoint* PickedPointStore::currentCell() {
    // operator[] creates the cell on its first write.
    return curHasCell() ? &cells_[indexOf(curGraph_, curDataSet_)] : nullptr;
}

bool PickedPointStore::setClickedPoint(double time, double value) {
    PickedPoint* p = currentCell();
    if (!p) {
        return false;
    }
    p->clickedTime = time;
    p->clickedValue = value;
    p->hasClickedPoint = true;
    return true;
}

bool PickedPointStore::getClickedPoint(double& time, double& value) const {
    const PickedPoint* p = current();
    if (!p || !p->hasClickedPoint) {
        return false;
    }
    time = p->clickedTime;
    value = p->clickedValue;
    return true;
}

bool PickedPointStore::copyClickedToPoint(int n) {
    PickedPoint* p = currentCell();
    if (!p || !p->hasClickedPoint || (n != 1 && n != 2)) {
        return false;
    }
    if (n == 1) {
        p->pt1Time = p->clickedTime;
        p->pt1Value = p->clickedValue;
        p->pt1Set = true;
    } else {
        p->pt2Time = p->clickedTime;
        p->pt2Value = p->clickedValue;
        p->pt2Set = true;
    }
    return true;
}

bool PickedPointStore::getTwoPoints(double& t1, double& y1, double& t2, double& y2) const {
    const PickedPoint* p = current();
    if (!p || !p->pt1Set || !p->pt2Set) {
        return false;
    }
    t1 = p->pt1Time;
    y1 = p->pt1Value;
    t2 = p->pt2Time;
    y2 = p->pt2Value;
    return true;
}

bool PickedPointStore::setCurResult(const std::string& text, const std::string& detail) {
    PickedPoint* p = currentCell();
    if (!p) {
        return false;
    }
    p->result = text;
    p->resultDetail = detail;
    p->hasResult = true;
    return true;
}
