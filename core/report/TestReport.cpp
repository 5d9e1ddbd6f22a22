/*
 * Builds the report model for one graph of an open data set: header figures from the set file, one
 * table row and one drawn line per found region, the VOD labels saved on event graphs' plots, a
 * footer, and a thinned picture of the trace. Every figure goes through ReportTexts, so the page
 * and other outputs agree. The picture's time window starts from the graph's range and narrows
 * around the regions; the value range is then taken from the thinned points.
 */
#include "core/report/TestReport.h"

#include "core/base/NumberFormat.h"
#include "core/base/Paths.h"
#include "core/base/SettingsValues.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphCodes.h"
#include "core/graph/GraphView.h"
#include "core/registry/ChartState.h"
#include "core/report/ReportTexts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

std::string optionalKey(const DataSet& ds, const std::string& section, const std::string& key) {
    // Passes an empty default for keys the set file may lack.
    return SettingsValues::getIniStr(ds.setFileName(), section, key, "");
}

std::string nameOfSet(const std::string& path) {
    std::string name = Paths::fileNameOnly(path);
    // rfind finds only the last dot: "shot.01.set" gives "shot.01", and a name with no dot is kept
    // whole.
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
        // A value equal to the default passed in marks the key absent; found is ANDed across all
        // five keys, so one absent key turns the whole calibration into "not stored".
        const long v = sf.channelLongWithDefault(1, key, -30000);
        found = found && v != -30000;
        return v;
    };
    bool found = true;
    const long k = channel("KVS", found), kt = channel("KVT", found);
    const long rp = channel("RP", found), rs = channel("RSRF", found), vf = channel("VF", found);
    std::string text;
    const long day = sf.mainLongWithDefault("CD", -1), month = sf.mainLongWithDefault("CM", -1),
               year = sf.mainLongWithDefault("CY", -1);
    // The date is shown only when all three parts are positive, and it is kept even when the
    // figures are not stored.
    if (day > 0 && month > 0 && year > 0) {
        text = formatNumber(day, "00") + "/" + formatNumber(month, "00") + "/" +
               std::to_string(year) + "  ";
    }
    if (!found) {
        return text + "not stored";
    }
    // The stored integers are scaled: K and Kt by 1e-6, Rp and RS by 1e-3, so a stored RP of 12500
    // prints as "12.500 ohms"; Voff is printed as stored.
    return text + "K " + formatNumber(k * 1e-6, "0.000000") + "  Kt " +
           formatNumber(kt * 1e-6, "0.000000") + "  Rp " + formatNumber(rp * 1e-3, "0.000") +
           " ohms  RS " + formatNumber(rs * 1e-3, "0.000") + " ohms  Voff " + std::to_string(vf) +
           " \u00b5V";
}

// A label the graph window draws for a VOD: "VOD = 6100.0 m/s" (two points) or "6100.0 m/s"
// (regression).
bool isVodLabel(const std::string& text, const std::string& vodUnit) {
    const std::string suffix = " " + vodUnit;
    // Any text that starts with "VOD = " counts; otherwise the text must end with a space and the
    // unit, and parseDoubleCheckFound must find a number in what comes before them.
    if (text.rfind("VOD = ", 0) == 0) {
        return true;
    }
    if (text.size() <= suffix.size() ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    double v = 0;
    bool found = false;
    SettingsValues::parseDoubleCheckFound(text.substr(0, text.size() - suffix.size()), v, found);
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
    r.setName = nameOfSet(ds.setFileName());
    r.timeUnit = ds.timeUnits();
    r.distanceUnit = g->yUnits();
    r.vodUnit = findings.vodUnit.empty() ? g->vodUnits() : findings.vodUnit;
    r.comment = withoutCarriageReturns(sf.comment());

    const std::string channel1 = SetFile::channelSection(1);
    const std::string perLength = optionalKey(ds, "settings", "Length unit for unit resistance");
    const std::vector<double>& table = ds.graphTable(1);
    const double probeLength = table.empty() ? 0 : *std::max_element(table.begin(), table.end());
    // A missing sample speed defaults to 0 and prints "0 Hz"; a missing pre-trigger defaults to
    // -1, which percentText turns into an empty value; the unit resistance is given per metre when
    // no length unit is set.
    r.header = {
        {"Date Downloaded", optionalKey(ds, channel1, "Date Downloaded")},
        {"Recorder serial number", optionalKey(ds, "settings", "Serial Number")},
        {"Test number", optionalKey(ds, "settings", "Measurement")},
        {"Sample speed",
         ReportTexts::sampleSpeedText(sf.mainLongWithDefault("SampleSpeedInHz", 0))},
        {"Pre-trigger", ReportTexts::percentText(sf.mainLongWithDefault("PreTrigTimeCode#", -1))},
        {"Unit resistance", optionalKey(ds, channel1, "Unit resistance") + " ohms/" +
                                (perLength.empty() ? "m" : perLength)},
        {"Probe length", ReportTexts::lengthText(probeLength) + " " + r.distanceUnit},
        {"Calibration", calibrationText(ds)},
    };
    // Samples never received, a short raw file, an impossible calibration.
    for (const std::string& problem : ds.dataProblems()) {
        r.header.push_back({"Warning", problem});
    }

    for (std::size_t i = 0; i < findings.regions.size(); ++i) {
        const FoundRegion& f = findings.regions[i];
        // Region numbers are 1-based and shared by the table row and the drawn line's label, so
        // row 1 and line "1: ..." name the same region.
        r.regions.push_back({std::to_string(i + 1), ReportTexts::timeText(f.startTime),
                             ReportTexts::timeText(f.endTime), ReportTexts::lengthText(f.length),
                             ReportTexts::vodWithCiText(f.vod, f.ciLow, f.ciHigh),
                             ReportTexts::r2Text(f.r2),
                             f.steadiness.empty() ? std::string("-") : f.steadiness});
        r.regionLines.push_back({f.startTime, f.startDistance, f.endTime, f.endDistance,
                                 std::to_string(i + 1) + ": " +
                                     ReportTexts::vodWithCiText(f.vod, f.ciLow, f.ciHigh) + " " +
                                     r.vodUnit});
    }
    r.verdict = findings.verdict;
    r.verdictReason = findings.verdictReason;

    // Graph numbers run from 1 to graphCount inclusive; null graphs and non-event graphs are
    // skipped.
    for (long n = 1; n <= ds.graphCount(); ++n) {
        Graph* sub = ds.graph(n);
        if (!sub || !sub->isEventGraph()) {
            continue;
        }
        ChartState state;
        if (!PlotFile::load(ds.getEventPlotName(sub->eventNr()), state)) {
            continue;
        }
        const std::string title = ds.getGraphIniStrDefault(n, "EventTitle", "");
        for (const ChartAnnotation& a : state.annotations) {
            // Checks against the sub-graph's own VOD unit, not r.vodUnit.
            if (a.type == AnnotationType::Text && isVodLabel(a.text, sub->vodUnits())) {
                r.subGraphLabels.push_back({n, title, a.text});
            }
        }
    }
    r.footer = ReportTexts::footerText(version, made);

    // The picture spans the regions with a tenth of their run on either side.
    double from = ds.timeOfLocation(1), to = ds.timeOfLocation(ds.pointsPerChannel() - 1);
    if (g->isEventGraph()) {
        // Unlike RegionFindings, missing start or end keys keep the whole-channel value here.
        from = ds.getGraphIniValueDefault(graphNr, "StartTimeInMilliSec", from);
        to = ds.getGraphIniValueDefault(graphNr, "EndTimeMilliSec", to);
    }
    if (!findings.regions.empty()) {
        const double first = findings.regions.front().startTime;
        const double last = findings.regions.back().endTime;
        // The margin is a tenth of the span but at least ten sample intervals: regions from 2.0 to
        // 3.0 with an interval of 0.001 give max(0.1, 0.01) = 0.1, so the window is 1.9 to 3.1,
        // clipped to the graph's range.
        const double margin = std::max((last - first) / 10, ds.pointInterval() * 10);
        from = std::max(from, first - margin);
        to = std::min(to, last + margin);
    }
    // Min-max thinning keeps every peak at the page's resolution.
    constexpr long PicturePointLimit = 8000;
    bool thinned = false;
    double dataXmin = 0, dataXmax = 0, ylo = 0, yhi = 1;
    ds.setPlotDataMaxMinTimes(graphNr, r.x, r.y, PicturePointLimit, r.n, from, to, thinned,
                              dataXmin, dataXmax, ylo, yhi);
    // When valueRangeIn reports no range, the values fall back to 0..1 so the axes still have a
    // span.
    if (!GraphView::valueRangeIn(r.x, r.y, r.n, from, to, ylo, yhi)) {
        ylo = 0;
        yhi = 1;
    }
    const GraphView::Range shown = GraphView::firstDisplayRange({from, to, ylo, yhi}, true);
    r.xmin = shown.xmin;
    r.xmax = shown.xmax;
    r.ymin = shown.ymin;
    r.ymax = shown.ymax;
    // Event graphs take their title from the EventTitle key, others from the graph's main title
    // string.
    r.graphTitle = g->isEventGraph() ? ds.getGraphIniStrDefault(graphNr, "EventTitle", "")
                                     : g->getGraphString(GraphString::MainTitle);
    return r;
}
