/*
 * Turns the region analysis of one graph into report-ready findings and picks the one VOD a shot
 * gives a series. find converts region times from milliseconds to the set's time unit and puts NaN
 * into the statistics of regions whose fit did not succeed; steadyVod then reads those findings
 * back through the verdict and steadiness texts that find wrote.
 */
#include "core/report/RegionFindings.h"

#include "core/analysis/GraphVodAnalysis.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace RegionFindingsSource {

RegionFindings find(DataSet& ds, long graphNr) {
    Graph* g = ds.graph(graphNr);
    if (!g) {
        throw std::runtime_error("graph " + std::to_string(graphNr) +
                                 " does not exist or is deleted");
    }
    // The graph's own range, as qn2 regions takes it by default.
    double from = ds.timeOfLocation(1), to = ds.timeOfLocation(ds.pointsPerChannel() - 1);
    // An event graph covers only its own window, so its stored start and end keys replace the
    // whole-channel range.
    if (g->isEventGraph()) {
        from = ds.getGraphIniValue(graphNr, "StartTimeInMilliSec");
        to = ds.getGraphIniValue(graphNr, "EndTimeMilliSec");
    }
    const VodRegions::Result result = GraphVodAnalysis::findRegions(ds, graphNr, from, to);
    // Region times come in ms; the report shows the data set's time unit.
    const double perUnit = ds.timeMultiplier();
    RegionFindings f;
    f.vodUnit = g->vodUnits();
    for (const VodRegions::Region& r : result.regions) {
        FoundRegion found;
        // With a timeMultiplier of 1000, a region from 2.5 ms to 4.0 ms shows as 0.0025 to 0.004.
        found.startTime = r.startMs / perUnit;
        found.endTime = r.endMs / perUnit;
        found.startDistance = r.startDistance;
        found.endDistance = r.endDistance;
        found.length = r.length;
        // A region without a VOD that is a number shows none.
        const double none = std::numeric_limits<double>::quiet_NaN();
        // NaN rather than 0, so ReportTexts prints "-" instead of a false figure.
        found.vod = r.stats.ok ? r.stats.vod : none;
        found.ciLow = r.stats.ok ? r.stats.vodLow : none;
        found.ciHigh = r.stats.ok ? r.stats.vodHigh : none;
        found.r2 = r.stats.ok ? r.stats.rSquared : none;
        found.steadiness = r.steadiness.ok ? VodStatistics::trendText(r.steadiness.trend) : "";
        f.regions.push_back(found);
    }
    f.verdict = VodRegions::verdictText(result.verdict.kind);
    f.verdictReason = result.verdict.reason;
    return f;
}

bool steadyVod(const RegionFindings& findings, double& vod) {
    if (findings.verdict == "failed") {
        return false;
    }
    const FoundRegion* best = nullptr;
    for (const FoundRegion& r : findings.regions) {
        // Strict greater-than keeps the first of equally long steady regions.
        if (r.steadiness == "steady" && (!best || r.length > best->length)) {
            best = &r;
        }
    }
    if (!best) {
        return false;
    }
    vod = best->vod;
    return true;
}

} // namespace RegionFindingsSource
