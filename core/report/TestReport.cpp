#include "core/report/TestReport.h"

#include "core/dataset/DataSet.h"
#include "core/registry/ChartState.h"
#include "core/graph/GraphView.h"
#include "core/graph/Graph.h"
#include "core/report/ReportTexts.h"
#include "core/base/NumberFormat.h"
#include "core/base/SettingsValues.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

std::string optionalKey(const DataSet& ds, const std::string& section, const std::string& key) {
    return SettingsValues::sGetIniStr(ds.sSetFileName(), section, key, "");
}

std::string nameOfSet(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string withoutCarriageReturns(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// The calibration figures as the recorder stores them, scaled to their units.
std::string calibrationText(const DataSet& ds) {
    const SetFile& sf = ds.setFile();
    auto channel = [&](const char* key, bool& found) {
        const long v = sf.lChannelLongWithDefault(1, key, -30000);
        found = found && v != -30000;
        return v;
    };
    bool found = true;
    const long k = channel("KVS", found), kt = channel("KVT", found);
    const long rp = channel("RP", found), rs = channel("RSRF", found), vf = channel("VF", found);
    std::string text;
    const long day = sf.lMainLongWithDefault("CD", -1), month = sf.lMainLongWithDefault("CM", -1),
               year = sf.lMainLongWithDefault("CY", -1);
    if (day > 0 && month > 0 && year > 0) {
        text = formatNumber(day, "00") + "/" + formatNumber(month, "00") + "/" +
               std::to_string(year) + "  ";
    }
    if (!found) {
        return text + "not stored";
    }
    return text + "K " + formatNumber(k * 1e-6, "0.000000") + "  Kt " +
           formatNumber(kt * 1e-6, "0.000000") + "  Rp " + formatNumber(rp * 1e-3, "0.000") +
           " ohms  RS " + formatNumber(rs * 1e-3, "0.000") + " ohms  Voff " + std::to_string(vf) +
           " \u00b5V";
}

// A label the graph window draws for a VOD: "VOD = 6100.0 m/s" (two points) or "6100.0 m/s"
// (regression).
bool isVodLabel(const std::string& text, const std::string& vodUnit) {
    const std::string suffix = " " + vodUnit;
    if (text.rfind("VOD = ", 0) == 0) {
        return true;
    }
    if (text.size() <= suffix.size() ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    double v = 0;
    bool found = false;
    SettingsValues::ParseDoubleCheckFound(text.substr(0, text.size() - suffix.size()), v, found);
    return found;
}

} // namespace

TestReport TestReport::build(DataSet& ds, long graphNr, const RegionFindings& findings,
                             const std::string& version, std::time_t made) {
    Graph* g = ds.graph(graphNr);
    if (!g) {
        throw std::runtime_error("graph " + std::to_string(graphNr) +
                                 " does not exist or is deleted");
    }
    const SetFile& sf = ds.setFile();
    TestReport r;
    r.setName = nameOfSet(ds.sSetFileName());
    r.timeUnit = ds.sTimeUnits();
    r.distanceUnit = g->sYunits();
    r.vodUnit = findings.vodUnit.empty() ? g->sVODunits() : findings.vodUnit;
    r.comment = withoutCarriageReturns(sf.sComment());

    const std::string channel1 = SetFile::sChannelSection(1);
    const std::string perLength = optionalKey(ds, "settings", "Length unit for unit resistance");
    const std::vector<double>& table = ds.graphTable(1);
    const double probeLength = table.empty() ? 0 : *std::max_element(table.begin(), table.end());
    r.header = {
        {"Date Downloaded", optionalKey(ds, channel1, "Date Downloaded")},
        {"Recorder serial number", optionalKey(ds, "settings", "Serial Number")},
        {"Test number", optionalKey(ds, "settings", "Measurement")},
        {"Sample speed", ReportTexts::sSampleSpeed(sf.lMainLongWithDefault("SampleSpeedInHz", 0))},
        {"Pre-trigger", ReportTexts::sPercent(sf.lMainLongWithDefault("PreTrigTimeCode#", -1))},
        {"Unit resistance", optionalKey(ds, channel1, "Unit resistance") + " ohms/" +
                                (perLength.empty() ? "m" : perLength)},
        {"Probe length", ReportTexts::sLength(probeLength) + " " + r.distanceUnit},
        {"Calibration", calibrationText(ds)},
    };
    // Samples never received, a short raw file, an impossible calibration.
    for (const std::string& problem : ds.dataProblems()) {
        r.header.push_back({"Warning", problem});
    }

    for (std::size_t i = 0; i < findings.regions.size(); ++i) {
        const FoundRegion& f = findings.regions[i];
        r.regions.push_back(
            {std::to_string(i + 1), ReportTexts::sTime(f.startTime), ReportTexts::sTime(f.endTime),
             ReportTexts::sLength(f.length), ReportTexts::sVodWithCi(f.vod, f.ciLow, f.ciHigh),
             ReportTexts::sR2(f.r2), f.steadiness.empty() ? std::string("-") : f.steadiness});
        r.regionLines.push_back({f.startTime, f.startDistance, f.endTime, f.endDistance,
                                 std::to_string(i + 1) + ": " +
                                     ReportTexts::sVodWithCi(f.vod, f.ciLow, f.ciHigh) + " " +
                                     r.vodUnit});
    }
    r.verdict = findings.verdict;
    r.verdictReason = findings.verdictReason;

    for (long n = 1; n <= ds.lGraphCount(); ++n) {
        Graph* sub = ds.graph(n);
        if (!sub || !sub->bIsEventGraph()) {
            continue;
        }
        ChartState state;
        if (!PlotFile::load(ds.sGetEventPlotName(sub->lEventNr()), state)) {
            continue;
        }
        const std::string title = ds.sGetGraphIniStrDefault(n, "EventTitle", "");
        for (const ChartAnnotation& a : state.annotations) {
            if (a.type == 0 && isVodLabel(a.text, sub->sVODunits())) {
                r.subGraphLabels.push_back({n, title, a.text});
            }
        }
    }
    r.footer = ReportTexts::sFooter(version, made);

    // The picture spans the regions with a tenth of their run on either side.
    double from = ds.dTimeOfLocation(1), to = ds.dTimeOfLocation(ds.lPointsPerChannel() - 1);
    if (g->bIsEventGraph()) {
        from = ds.dGetGraphIniValueDefault(graphNr, "StartTimeInMilliSec", from);
        to = ds.dGetGraphIniValueDefault(graphNr, "EndTimeMilliSec", to);
    }
    if (!findings.regions.empty()) {
        const double first = findings.regions.front().startTime;
        const double last = findings.regions.back().endTime;
        const double margin = std::max((last - first) / 10, ds.dPointInterval() * 10);
        from = std::max(from, first - margin);
        to = std::min(to, last + margin);
    }
    // Min-max thinning keeps every peak at the page's resolution.
    constexpr long PicturePointLimit = 8000;
    bool thinned = false;
    double dataXmin = 0, dataXmax = 0, ylo = 0, yhi = 1;
    ds.SetPlotDataMaxMinTimes(graphNr, r.x, r.y, PicturePointLimit, r.n, from, to, thinned,
                              dataXmin, dataXmax, ylo, yhi);
    if (!GraphView::valueRangeIn(r.x, r.y, r.n, from, to, ylo, yhi)) {
        ylo = 0;
        yhi = 1;
    }
    const GraphView::Range shown = GraphView::firstDisplayRange({from, to, ylo, yhi}, true);
    r.xmin = shown.xmin;
    r.xmax = shown.xmax;
    r.ymin = shown.ymin;
    r.ymax = shown.ymax;
    r.graphTitle = g->bIsEventGraph() ? ds.sGetGraphIniStrDefault(graphNr, "EventTitle", "")
                                      : g->sGetGraphString(222);
    return r;
}
