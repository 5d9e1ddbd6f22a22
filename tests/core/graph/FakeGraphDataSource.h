/*
 * Fakes a GraphDataSource for graph tests. Ini lookups answer from the public keys map. Every
 * series request fills the same ramp of points values, whatever the graph, limit or times. Each
 * save, edit or navigation call appends a line to log instead of touching files. Tests set the
 * public fields before a call and read keys and log afterwards; unit drives every unit answer.
 */
#pragma once

#include "core/graph/GraphDataSource.h"

#include <map>
#include <string>
#include <vector>

// A data source without files: the graph's keys come from a map, a series of `points` values
// (value k at time k / 1000) answers every series request, and every request is logged.
class FakeGraphDataSource : public GraphDataSource {
public:
    std::map<std::string, std::string> keys;
    // Values for k = 1..points are produced; 0 gives an empty series with all limits 0.
    long points = 100;
    // Reported only by setPlotDataMaxMinTimes; setPlotDataMaxMinAll discards it.
    bool thinned = false;
    bool openClosed = false;
    std::string unit = "m";
    // Numbers in entries come from std::to_string, so doubles read with six decimals, e.g. "times
    // 1 0.500000 2.000000".
    std::vector<std::string> log;

    std::string getGraphIniStrDefault(long, const std::string& key,
                                       const std::string& defaultText) const override {
        const auto it = keys.find(key);
        return it == keys.end() ? defaultText : it->second;
    }
    double getGraphIniValue(long, const std::string& key) const override {
        // A missing key throws std::out_of_range from at, and text that is not a number throws
        // from stod.
        return std::stod(keys.at(key));
    }
    double getGraphIniValueDefault(long graphNr, const std::string& key,
                                    double defaultValue) const override {
        return keys.count(key) ? getGraphIniValue(graphNr, key) : defaultValue;
    }
    bool getGraphIniBool(long, const std::string& key) const override {
        // Only the exact text T counts as true; a missing key or "t" is false.
        return keys.count(key) && keys.at(key) == "T";
    }
    long getNextGraphIniLong(long, const std::string& key) override {
        // Counts up from 0 per key and stores the result: the first call on a missing key returns
        // 1 and leaves "1" in keys.
        const long next = (keys.count(key) ? std::stol(keys[key]) : 0) + 1;
        keys[key] = std::to_string(next);
        return next;
    }
    // Shares the prefix "times" with setPlotDataMaxMinTimes. The entries differ by their fields:
    // graph, start and end here, against graph, limit, start and end there.
    void saveNewStartEndTimes(long graphNr, double startTime, double endTime) override {
        log.push_back("times " + std::to_string(graphNr) + " " + std::to_string(startTime) + " " +
                      std::to_string(endTime));
    }
    void saveNewStartEndYvalues(long graphNr, double minimum, double maximum) override {
        log.push_back("y " + std::to_string(graphNr) + " " + std::to_string(minimum) + " " +
                      std::to_string(maximum));
    }
    bool showOpenClosedCircuit(long) const override { return openClosed; }
    void curSetFeetOrMetres(bool& metres, bool& unitSet) const override {
        // Metres only for m; unitSet also holds for ft, so an empty or other unit leaves both
        // false.
        metres = unit == "m";
        unitSet = unit == "m" || unit == "ft";
    }
    void distanceUnitVod(std::string& unitOut, bool& found) const override {
        found = !unit.empty();
        unitOut = unit;
    }
    std::string channelUnits() const override { return unit + "/s"; }
    std::string quantityUnitStrPlmVod(int) const override { return "Distance (" + unit + ")"; }
    std::string timeUnits() const override { return "ms"; }
    std::string multiFileGraphPrefix() const override { return {}; }
    std::string getEventPlotName(long eventNr) const override {
        return "set.plot" + std::to_string(eventNr);
    }
    std::string graphFileName(long graphNr, const std::string& suffix) const override {
        return "set_G" + std::to_string(graphNr) + suffix;
    }
    void setPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                              long pointLimit, long& count, double& xmin, double& xmax,
                              double& ymin, double& ymax) override {
        log.push_back("all " + std::to_string(graphNr) + " " + std::to_string(pointLimit));
        bool ignored = false;
        // fill needs a thinning flag, and this request has no place to return one.
        fill(x, y, count, ignored, xmin, xmax, ymin, ymax);
    }
    void setPlotDataMaxMinTimes(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                long pointLimit, long& count, double startTime, double endTime,
                                bool& thinnedOut, double& xmin, double& xmax, double& ymin,
                                double& ymax) override {
        log.push_back("times " + std::to_string(graphNr) + " " + std::to_string(pointLimit) + " " +
                      std::to_string(startTime) + " " + std::to_string(endTime));
        // startTime and endTime are only logged; the series is always the whole ramp.
        fill(x, y, count, thinnedOut, xmin, xmax, ymin, ymax);
    }
    void storeRemovedPt(double time, long graphNr, long channel) override {
        log.push_back("removed " + std::to_string(time) + " " + std::to_string(graphNr) + " " +
                      std::to_string(channel));
    }
    void storeMovedPt(long graphNr, long channel, double time, double newValue) override {
        log.push_back("moved " + std::to_string(graphNr) + " " + std::to_string(channel) + " " +
                      std::to_string(time) + " " + std::to_string(newValue));
    }
    void deleteGraph(long graphNr) override { log.push_back("delete " + std::to_string(graphNr)); }
    void graphBecameCurrent(long graphNr) override {
        log.push_back("current " + std::to_string(graphNr));
    }
    void exitGraphsToIntro() override { log.push_back("exit to intro"); }
    void exitGraphsToOpenSet() override { log.push_back("exit to open set"); }
    DataSet* dataSet() override { return nullptr; }

private:
    void fill(std::vector<double>& x, std::vector<double>& y, long& count, bool& thinnedOut,
              double& xmin, double& xmax, double& ymin, double& ymax) const {
        // Index 0 stays 0 and the points sit at 1..points. For example, points 100 gives x[1] =
        // 0.001 up to x[100] = 0.1, and y from 1 to 100.
        x.assign(static_cast<std::size_t>(points) + 1, 0.0);
        y.assign(static_cast<std::size_t>(points) + 1, 0.0);
        for (long k = 1; k <= points; ++k) {
            x[static_cast<std::size_t>(k)] = static_cast<double>(k) / 1000.0;
            y[static_cast<std::size_t>(k)] = static_cast<double>(k);
        }
        count = points;
        thinnedOut = thinned;
        xmin = points > 0 ? x[1] : 0;
        xmax = points > 0 ? x[static_cast<std::size_t>(points)] : 0;
        // With points 0, count and all four limits are 0.
        ymin = points > 0 ? 1.0 : 0;
        ymax = static_cast<double>(points);
    }
};
