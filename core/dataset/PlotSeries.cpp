/*
 * Builds the thinned x and y series a graph plots over a location range, with SeriesThinning's
 * min-max functions doing the bucketing. all and between only turn a time span into locations for
 * build; all takes its span from the set's folder settings file when that file exists. build holds
 * the shared read lock throughout. It either thins raw channel words through a cached word order,
 * or converts samples chunk by chunk and marks edited and never-received locations. Every answer
 * passes through padded.
 */
#include "core/dataset/PlotSeries.h"

#include "core/base/FileLock.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/SetFile.h"
#include "core/dataset/DataProblems.h"
#include "core/dataset/GraphSections.h"
#include "core/dataset/GraphSlot.h"
#include "core/dataset/GraphSlots.h"
#include "core/dataset/PointValues.h"
#include "core/dataset/RawSamples.h"
#include "core/dataset/TimeAxis.h"
#include "core/graph/SeriesThinning.h"
#include "core/rawdata/RawSampleReader.h"

#include <algorithm>

namespace {

// With no points all four extremes become 0; otherwise y widens by 1E-8 each way, so a constant
// 3.0 still spans 2.99999999 to 3.00000001.
SeriesThinning::Result padded(SeriesThinning::Result series) {
    if (series.count == 0) {
        series.xmin = series.xmax = series.ymin = series.ymax = 0;
        return series;
    }
    series.ymin -= 1E-8;
    series.ymax += 1E-8;
    return series;
}

} // namespace

PlotSeries::PlotSeries(const SetFile& setFile, GraphSlots& slots, const RawSamples& samples,
                       const TimeAxis& time, const DataProblems& problems, PointValues& values,
                       const GraphSections& sections)
    : setFile_(setFile), slots_(slots), samples_(samples), time_(time), problems_(problems),
      values_(values), sections_(sections) {}

bool PlotSeries::folderSettingsRange(double& start, double& end) const {
    const std::string name = setFile_.customFileName(CustomFileKind::FolderSettings, 1);
    if (!Paths::fileExists(name)) {
        return false;
    }
    SetFile folder;
    folder.setUp(name);
    // Any NumberedError from either key falls back to the whole recording.
    try {
        start = folder.getSetDouble("settings", "Time1");
        end = folder.getSetDouble("settings", "Time2");
        return true;
    } catch (const NumberedError&) {
        return false;
    }
}

SeriesThinning::Result PlotSeries::all(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                       long pointLimit) {
    double start = 0, end = 0;
    if (folderSettingsRange(start, end)) {
        return between(graphNr, x, y, pointLimit, start, end);
    }
    return build(graphNr, 1, time_.points() - 1, pointLimit, x, y);
}

SeriesThinning::Result PlotSeries::between(long graphNr, std::vector<double>& x,
                                           std::vector<double>& y, long pointLimit,
                                           double startTime, double endTime) {
    const TimeAxis::Range range = time_.locationRange(startTime, endTime);
    return build(graphNr, range.first, range.last, pointLimit, x, y);
}

SeriesThinning::Result PlotSeries::build(long graphNr, long first, long last, long pointLimit,
                                         std::vector<double>& x, std::vector<double>& y) {
    // Held until build returns, taken after the point objects are reread if another process
    // changed their files.
    const auto reading = values_.reading(graphNr);
    GraphSlot& s = slots_.slot(graphNr);
    const long top = time_.points() - 1;
    // Nothing to plot: x and y keep only the unused index 0, and a default Result is answered.
    if (!samples_.isOpen() || top < 1 || first > top) {
        x.assign(1, 0.0);
        y.assign(1, 0.0);
        return {};
    }
    const bool openClosed = sections_.showOpenClosedCircuit(graphNr);
    // As the calculations do, the point files are asked only when the section counts points.
    const bool hasRemoved = s.points.removedReady && values_.removedCount(graphNr) > 0;
    // In open/closed circuit mode moved values are not applied, since every value comes from the
    // raw sample alone; removed points still are.
    const bool hasMoved = s.points.movedReady && values_.movedCount(graphNr) > 0 && !openClosed;
    const std::vector<double>& table = s.table;
    const std::size_t topIndex = table.empty() ? 0 : table.size() - 1;

    RawSampleReader& reader = samples_.reader();
    reader.setupGetInteger(s.channel);
    const long runLast = std::min(last, top);
    SeriesThinning::Request request{first, runLast, pointLimit, time_.scaledOrigin(),
                                    time_.scaledInterval()};
    // Samples never received are a gap in the series, as removed points are in the chart.
    for (const MissingSamples::Run& r : problems_.notReceived()) {
        // Counts the never-received runs that overlap first..runLast: for 1..40 a run 30..60
        // counts and a run 50..60 does not.
        request.gaps += r.last >= first && r.first <= runLast ? 1 : 0;
    }
    const bool hasGaps = request.gaps > 0;
    // Without edits or gaps the raw channel words are thinned through the table directly. The word
    // order is built once per slot and kept; an empty order falls through to the general path
    // below.
    if (!openClosed && !hasRemoved && !hasMoved && !hasGaps && !table.empty() && first <= runLast) {
        if (!s.wordOrderReady) {
            s.wordOrder = SeriesThinning::wordTable(table);
            s.wordOrderReady = true;
        }
        if (!s.wordOrder.order.empty()) {
            SeriesThinning::Words words;
            words.first = reader.channelWords(first, runLast - first + 1, words.stride);
            words.order = &s.wordOrder;
            words.table = table.data();
            return padded(SeriesThinning::minMaxWords(request, words, x, y));
        }
    }
    std::vector<std::uint16_t> samples;
    // Callback giving n values from loc. It fills keep only when edits or gaps exist, and answers
    // false when keep was left unwritten.
    auto values = [&](long loc, long n, double* v, std::uint8_t* keep) {
        samples.resize(static_cast<std::size_t>(n));
        samples_.copySamples(loc, n, samples.data());
        const std::uint16_t* sample = samples.data();
        if (openClosed) {
            for (long k = 0; k < n; ++k) {
                // A sample above 16382 reads as 1, any other as 0.
                v[k] = sample[k] > 16382 ? 1.0 : 0.0;
            }
        } else if (table.empty()) {
            std::fill(v, v + n, 0.0);
        } else {
            // A sample beyond the table (a damaged file) reads as the table's last entry.
            const double* tab = table.data();
            // With a 256-entry table topIndex is 255, so a sample of 300 reads tab[255].
            for (long k = 0; k < n; ++k) {
                const std::size_t i = sample[k];
                v[k] = tab[i < topIndex ? i : topIndex];
            }
        }
        if (!hasRemoved && !hasMoved && !hasGaps) {
            return false;
        }
        for (long k = 0; k < n; ++k) {
            // keep[k] is 1 when applyEdits keeps the location and 0 when it drops it.
            keep[k] = s.points.applyEdits(loc + k, hasRemoved, hasMoved, v[k]) ? 1 : 0;
        }
        for (const MissingSamples::Run& r : problems_.notReceived()) {
            // Gaps are marked after the edits and override them: loc 100, n 50 and a run 120..200
            // mark keep[20] to keep[49].
            for (long l = std::max(loc, r.first); l <= std::min(loc + n - 1, r.last); ++l) {
                keep[l - loc] = SeriesThinning::Gap;
            }
        }
        return true;
    };
    return padded(SeriesThinning::minMax(request, values, x, y));
}
