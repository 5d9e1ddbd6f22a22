/*
 * Runs the graph window's two-point calculations and the VOD region search, and draws their
 * results through ChartAnnotations as labelled lines whose labels can carry a statistics tip. It
 * also hands the X range in view to the data exports. drawTwoPointFunction is the shared core:
 * runOnPickedPoints feeds it the picked points and stores its texts as the current result, while
 * runOnPlottedPoints feeds it two plotted points and discards them. Depending on the path,
 * failures of the analysis calls become empty tips, a message, or nothing drawn.
 */
#include "core/graphwindow/GraphAnalysisCommands.h"

#include "core/analysis/DataExport.h"
#include "core/analysis/GraphVodAnalysis.h"
#include "core/analysis/TwoPointCalc.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/dataset/DataSet.h"
#include "core/graph/GraphCodes.h"
#include "core/graph/TwoPointTexts.h"
#include "core/registry/PointPicking.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr long Red = ChartAnnotations::Red;
constexpr long Black = ChartAnnotations::Black;

// Empty when the data set reports no distance unit.
std::string distanceUnit(DataSet& ds) {
    std::string unit;
    bool found = false;
    ds.distanceUnitVod(unit, found);
    return found ? unit : std::string();
}

// The statistics of a regression VOD for its label's tip; empty when they cannot be had.
std::string regressionTip(DataSet& ds, long graphNr, double t1, double t2) {
    // The steadiness line is added only when the statistics text is not empty and the steadiness
    // check succeeded; any NumberedError gives an empty tip.
    try {
        const auto s = GraphVodAnalysis::regression(ds, graphNr, t1, t2);
        const auto steady = GraphVodAnalysis::steadiness(ds, graphNr, t1, t2);
        std::string tip = GraphVodAnalysis::statisticsText(s, distanceUnit(ds));
        if (!tip.empty() && steady.ok) {
            tip += "\n" + VodStatistics::steadinessText(steady);
        }
        return tip;
    } catch (const NumberedError&) {
        return {};
    }
}

// The quantisation bound of a two-point VOD for its label's tip.
std::string twoPointTip(DataSet& ds, long graphNr, double t1, double t2) {
    try {
        const auto b = GraphVodAnalysis::twoPointBound(ds, graphNr, t1, t2);
        if (!b.ok) {
            return {};
        }
        // The relative bound is printed as a percentage, so 0.0123 becomes 1.23; snprintf cuts a
        // longer text to the buffer.
        char buf[96];
        std::snprintf(buf, sizeof buf, "Quantisation bound \xC2\xB1%.1f (\xC2\xB1%.2f %%)", b.bound,
                      b.relative * 100);
        std::string tip = buf;
        if (b.warning) {
            tip += "\n" + VodStatistics::twoPointWarning(b);
        }
        return tip;
    } catch (const NumberedError&) {
        return {};
    }
}

} // namespace

// Each case builds the label, draws its line through addLine (the label lands at the line's second
// point) and fills r. Only an unknown code answers nullopt, so r can still have empty texts when a
// regression or integral calculation fails.
std::optional<GraphAnalysisCommands::TwoPointResult>
GraphAnalysisCommands::drawTwoPointFunction(long code, double t1, double y1, double t2, double y2) {
    Graph& graph = *window_.graph;
    const long graphNr = window_.graphNr;
    TwoPointResult r;
    // Slopes are per ms; the points and lines are in the axis's own unit.
    switch (code) {
    case GraphMsg::Vod2Pt:
        r.text = TwoPointTexts::twoPointVodText(t1, y1, t2, y2, graph.vodUnits(),
                                                graph.dataset()->timeMultiplier());
        r.detail = twoPointTip(*graph.dataset(), graphNr, t1, t2);
        annotations_.addLine(t1, y1, t2, y2, r.text, Black, r.detail);
        break;
    case GraphMsg::VodLR: {
        DataSet& ds = *graph.dataset();
        const double m = ds.timeMultiplier();
        bool ok = false;
        double average = 0, slope = 0, intercept = 0;
        TwoPointCalc::getSlopeInterceptAverage(ds, ok, t1, t2, graphNr, average, slope, intercept);
        if (ok) {
            r.text = TwoPointTexts::regressionVodText(slope, graph.vodUnits());
            r.detail = regressionTip(ds, graphNr, t1, t2);
            // Times are turned into ms by the multiplier to meet the per-ms slope; example: slope
            // 2, intercept 1, multiplier 1000 and t1 0.001 give y 3.
            annotations_.addLine(t1, slope * t1 * m + intercept, t2, slope * t2 * m + intercept,
                                 r.text, Black, r.detail);
        }
        break;
    }
    case GraphMsg::DeltaT:
        // Delay is drawn horizontally at the first point's height, and delta Y vertically at the
        // first point's time.
        r.text = TwoPointTexts::deltaTText(t1, t2, graph.curTimeUnits());
        annotations_.addLine(t1, y1, t2, y1, r.text, Black);
        break;
    case GraphMsg::DeltaY:
        r.text = TwoPointTexts::deltaYText(y1, y2, graph.yUnits());
        annotations_.addLine(t1, y1, t1, y2, r.text, Black);
        break;
    case GraphMsg::Average: {
        bool ok = false;
        double average = 0, x1used = 0, x2used = 0, y1used = 0, y2used = 0;
        TwoPointCalc::getAverage(*graph.dataset(), graphNr, t1, t2, average, ok, x1used, x2used,
                                 y1used, y2used, false);
        if (ok) {
            r.text = TwoPointTexts::averageText(x1used, y1used, x2used, y2used, average);
            // Drawn from t2 back to t1, so the label sits at the first point; a failed average
            // shows and returns AverageFailed instead.
            annotations_.addLine(t2, average, t1, average, r.text, Red);
        } else {
            r.text = TwoPointTexts::AverageFailed;
            Messages::showMessage(r.text);
        }
        break;
    }
    case GraphMsg::Integral:
    case GraphMsg::IntegralToBaseline: {
        // Integrals are refused outside sub-graphs, with a message that also becomes the result
        // text.
        if (!window_.isSubGraph()) {
            r.text = TwoPointTexts::SubGraphsOnly;
            Messages::showMessage(r.text);
            break;
        }
        const bool toBaseline = code == GraphMsg::IntegralToBaseline;
        bool ok = false;
        double integral = 0, endTime = 0;
        TwoPointCalc::calculateIntegral2pts(*graph.dataset(), graphNr, t1, t2, toBaseline, integral,
                                            ok, endTime);
        if (ok) {
            r.text = TwoPointTexts::integralText(integral, graph.yUnits() + " * ms", toBaseline,
                                                 endTime);
            // Along the baseline under the area, labelled at its end.
            annotations_.addLine(std::min(t1, t2), 0, endTime, 0, r.text, Black);
        }
        break;
    }
    default:
        return std::nullopt;
    }
    return r;
}

bool GraphAnalysisCommands::runOnPickedPoints(long code) {
    double t1 = 0, y1 = 0, t2 = 0, y2 = 0;
    // No graph, or no two picked points, answers true: the code counts as handled, but nothing is
    // drawn and the stored result is untouched.
    if (!window_.graph || !PointPicking::getTwoPoints(t1, y1, t2, y2)) {
        return true;
    }
    TwoPointResult result;
    try {
        auto drawn = drawTwoPointFunction(code, t1, y1, t2, y2);
        if (!drawn) {
            return false;
        }
        result = std::move(*drawn);
    } catch (const std::exception&) {
        // A calculation that fails draws nothing and stores no result text.
    }
    // Also reached after a caught exception, in which case the stored result becomes empty texts.
    PointPicking::setCurResult(result.text, result.detail);
    return true;
}

void GraphAnalysisCommands::runOnPlottedPoints(long code, long index1, long index2) {
    try {
        double t1 = 0, y1 = 0, t2 = 0, y2 = 0;
        window_.graph->get2Pts(index1, index2, t1, y1, t2, y2);
        // The first point becomes the clicked point before the calculation, whether or not the
        // calculation succeeds; its result is not kept.
        PointPicking::setClickedPoint(t1, y1);
        drawTwoPointFunction(code, t1, y1, t2, y2);
    } catch (const std::exception&) {
        // A calculation that fails draws nothing.
    }
}

void GraphAnalysisCommands::findVodRegions() {
    const GraphView::Range r = window_.range();
    DataSet& ds = *window_.graph->dataset();
    VodRegions::Result found;
    std::string unit;
    try {
        // Regions are searched only inside the X range shown.
        found = GraphVodAnalysis::findRegions(ds, window_.graphNr, r.xmin, r.xmax);
        unit = GraphVodAnalysis::regionOptions(ds, window_.graphNr).distanceUnit;
    } catch (const NumberedError& e) {
        Messages::showMessage("Error - while finding VOD regions: " + e.description());
        return;
    }
    // The verdict is added to both outcome messages and to each region's tip.
    const std::string verdict = std::string("Shot verdict: ") +
                                VodRegions::verdictText(found.verdict.kind) + " (" +
                                found.verdict.reason + ")";
    if (found.regions.empty()) {
        Messages::showMessage("No VOD regions found in the range shown.[nl]" + verdict);
        return;
    }
    // Times in the axis's unit, as the graph shows them; the label as the regression's (per ms).
    const double m = ds.timeMultiplier();
    for (std::size_t k = 0; k < found.regions.size(); ++k) {
        const VodRegions::Region& g = found.regions[k];
        const std::string tip = "Region " + std::to_string(k + 1) + ": " +
                                GraphVodAnalysis::regionStatisticsText(g, unit) + "\n" + verdict;
        // Region times are in ms and are divided by the multiplier to land on the axis's unit;
        // each label comes from the region's own regression slope, like the VodLR label.
        annotations_.addLine(
            g.startMs / m, g.startDistance, g.endMs / m, g.endDistance,
            TwoPointTexts::regressionVodText(g.stats.slope, window_.graph->vodUnits()), Black, tip);
    }
    Messages::showMessage(std::to_string(found.regions.size()) + " VOD region" +
                          (found.regions.size() > 1 ? "s" : "") + " found.[nl]" + verdict);
}

void GraphAnalysisCommands::copyData(int copyType) {
    // Copies only the data between the X limits shown.
    const GraphView::Range r = window_.range();
    DataExport::copyDataToClipboardOnly(*window_.graph->dataset(), window_.graphNr, copyType,
                                        r.xmin, r.xmax);
}

void GraphAnalysisCommands::makeDataFile() {
    const GraphView::Range r = window_.range();
    // Any std::exception while writing the file becomes a single message.
    try {
        DataExport::copyGraphNrDataToFile(*window_.graph->dataset(), window_.graphNr, r.xmin,
                                          r.xmax);
    } catch (const std::exception&) {
        Messages::showMessage("Error : could not make data file.");
    }
}

void GraphAnalysisCommands::exportToExcel() {
    const GraphView::Range r = window_.range();
    Graph& graph = *window_.graph;
    DataExport::copyDataToExcel(*graph.dataset(), window_.graphNr, graph.quantityUnitText(), r.xmin,
                                r.xmax, graph.currentFileInfo());
}

void GraphAnalysisCommands::makeDataFileFromAllChannels() {
    // A minimised window is restored before the all-channel export runs.
    if (window_.view.minimized()) {
        window_.view.restoreNormal();
    }
    bool exported = false;
    if (window_.graph) {
        window_.graph->exportAllChannelAscii(exported);
    }
}
