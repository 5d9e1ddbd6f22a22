#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

// One cell of the picked-point store: what was picked on one graph of one data set. Times in
// the data set's time unit, values in distance units.
struct PickedPoint {
    bool hasResult = false;
    std::string result;
    // The statistics beside a VOD result (lines apart by "\n"); empty for other results.
    std::string resultDetail;
    bool hasClickedPoint = false;
    double clickedTime = 0, clickedValue = 0;
    double pt1Time = 0, pt2Time = 0;
    double pt1Value = 0, pt2Value = 0;
    bool pt1Set = false, pt2Set = false;
};

// The points picked on every graph of every open data set: graph numbers 1 to 127, data set
// numbers 1 to 64, and the current cell. A graph outside those numbers has no cell: every
// operation on it answers false and stores nothing, as if no point had been picked.
class PickedPointStore {
public:
    static constexpr long MaxGraphNr = 127;
    static constexpr long MaxDataSetNr = 64;

    PickedPointStore();

    static bool hasCell(long graphNr, long dataSetNr);
    // Every cell empty; the current cell stays.
    void clear();
    void setCurGraph(long graphNr, long dataSetNr);
    long curGraphNr() const { return curGraph_; }
    long curDataSetNr() const { return curDataSet_; }
    bool curHasCell() const { return hasCell(curGraph_, curDataSet_); }

    // The current cell, or nullptr when the current graph has none.
    const PickedPoint* current() const;
    const PickedPoint* cell(long graphNr, long dataSetNr) const;

    bool setClickedPoint(double time, double value);
    bool getClickedPoint(double& time, double& value) const;
    // n = 1 or 2; false when there is no clicked point (or no cell, or another n).
    bool copyClickedToPoint(int n);
    // False unless both points are set.
    bool getTwoPoints(double& t1, double& y1, double& t2, double& y2) const;
    bool setCurResult(const std::string& text, const std::string& detail = {});

private:
    PickedPoint* currentCell();

    // Only cells something was picked in: the table has 8,128 cells, and every opening clears it.
    std::unordered_map<std::size_t, PickedPoint> cells_;
    long curGraph_ = 0;
    long curDataSet_ = 0;
};
