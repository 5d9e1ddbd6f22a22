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
    long points = 100;
    bool thinned = false;
    bool openClosed = false;
    std::string unit = "m";
    std::vector<std::string> log;

    std::string sGetGraphIniStrDefault(long, const std::string& key,
                                       const std::string& defaultText) const override {
        const auto it = keys.find(key);
        return it == keys.end() ? defaultText : it->second;
    }
    double dGetGraphIniValue(long, const std::string& key) const override {
        return std::stod(keys.at(key));
    }
    double dGetGraphIniValueDefault(long graphNr, const std::string& key,
                                    double defaultValue) const override {
        return keys.count(key) ? dGetGraphIniValue(graphNr, key) : defaultValue;
    }
    bool bGetGraphIniBool(long, const std::string& key) const override {
        return keys.count(key) && keys.at(key) == "T";
    }
    long lGetNextGraphIniLong(long, const std::string& key) override {
        const long next = (keys.count(key) ? std::stol(keys[key]) : 0) + 1;
        keys[key] = std::to_string(next);
        return next;
    }
    void SaveNewStartEndTimes(long graphNr, double startTime, double endTime) override {
        log.push_back("times " + std::to_string(graphNr) + " " + std::to_string(startTime) + " " +
                      std::to_string(endTime));
    }
    void SaveNewStartEndYvalues(long graphNr, double minimum, double maximum) override {
        log.push_back("y " + std::to_string(graphNr) + " " + std::to_string(minimum) + " " +
                      std::to_string(maximum));
    }
    bool bShowOpenClosedCircuit(long) const override { return openClosed; }
    void GetCurSetFtorM(bool& rbMetres, bool& rbUnitSet) const override {
        rbMetres = unit == "m";
        rbUnitSet = unit == "m" || unit == "ft";
    }
    void GetDistanceUnitVOD(std::string& rsUnit, bool& rbFound) const override {
        rbFound = !unit.empty();
        rsUnit = unit;
    }
    std::string sChannelUnits() const override { return unit + "/s"; }
    std::string sQuantityUnitStrPlmVod(int) const override { return "Distance (" + unit + ")"; }
    std::string sTimeUnits() const override { return "ms"; }
    std::string sMultiFileGraphPrefix() const override { return {}; }
    std::string sGetEventPlotName(long eventNr) const override {
        return "set.plot" + std::to_string(eventNr);
    }
    std::string sGraphFileName(long graphNr, const std::string& suffix) const override {
        return "set_G" + std::to_string(graphNr) + suffix;
    }
    void SetPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                              long pointLimit, long& rlCount, double& rdXmin, double& rdXmax,
                              double& rdYmin, double& rdYmax) override {
        log.push_back("all " + std::to_string(graphNr) + " " + std::to_string(pointLimit));
        bool ignored = false;
        fill(x, y, rlCount, ignored, rdXmin, rdXmax, rdYmin, rdYmax);
    }
    void SetPlotDataMaxMinTimes(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                long pointLimit, long& rlCount, double startTime, double endTime,
                                bool& rbThinned, double& rdXmin, double& rdXmax, double& rdYmin,
                                double& rdYmax) override {
        log.push_back("times " + std::to_string(graphNr) + " " + std::to_string(pointLimit) + " " +
                      std::to_string(startTime) + " " + std::to_string(endTime));
        fill(x, y, rlCount, rbThinned, rdXmin, rdXmax, rdYmin, rdYmax);
    }
    void StoreRemovedPt(double time, long graphNr, long channel) override {
        log.push_back("removed " + std::to_string(time) + " " + std::to_string(graphNr) + " " +
                      std::to_string(channel));
    }
    void StoreMovedPt(long graphNr, long channel, double time, double newValue) override {
        log.push_back("moved " + std::to_string(graphNr) + " " + std::to_string(channel) + " " +
                      std::to_string(time) + " " + std::to_string(newValue));
    }
    void DeleteGraph(long graphNr) override { log.push_back("delete " + std::to_string(graphNr)); }
    void GraphBecameCurrent(long graphNr) override {
        log.push_back("current " + std::to_string(graphNr));
    }
    void ExitGraphsToIntro() override { log.push_back("exit to intro"); }
    void ExitGraphsToOpenSet() override { log.push_back("exit to open set"); }
    DataSet* dataSet() override { return nullptr; }

private:
    void fill(std::vector<double>& x, std::vector<double>& y, long& rlCount, bool& rbThinned,
              double& rdXmin, double& rdXmax, double& rdYmin, double& rdYmax) const {
        x.assign(static_cast<std::size_t>(points) + 1, 0.0);
        y.assign(static_cast<std::size_t>(points) + 1, 0.0);
        for (long k = 1; k <= points; ++k) {
            x[static_cast<std::size_t>(k)] = static_cast<double>(k) / 1000.0;
            y[static_cast<std::size_t>(k)] = static_cast<double>(k);
        }
        rlCount = points;
        rbThinned = thinned;
        rdXmin = points > 0 ? x[1] : 0;
        rdXmax = points > 0 ? x[static_cast<std::size_t>(points)] : 0;
        rdYmin = points > 0 ? 1.0 : 0;
        rdYmax = static_cast<double>(points);
    }
};
