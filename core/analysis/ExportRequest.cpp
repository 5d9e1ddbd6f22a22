/*
 * Implements the checks for outside exports as free functions with no shared state. parseTime
 * turns typed text into a time. Each problem function returns an empty string or a sentence naming
 * what is wrong, with times printed by shown. graphRange reads a graph's own start and end from
 * the data set.
 */
#include "core/analysis/ExportRequest.h"

#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ExportRequest {

namespace {

std::string shown(double time) {
    // The pattern gives at least one and at most six decimals, e.g. 12 shows as 12.0.
    return formatNumber(time, "0.0#####");
}

} // namespace

bool parseTime(const std::string& text, double& time) {
    const char* begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    // Only plain decimal numbers: strtod would also take "inf", "nan" and hexadecimal.
    for (const char* p = begin; *p; ++p) {
        const char c = *p;
        // Letters other than e and E are refused here, which rules out inf, nan and 0x forms. This
        // test ignores order; strtod and the end check catch misplaced signs or dots.
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' &&
            c != 'e' && c != 'E' && !std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    // Empty or all-blank text is not a time.
    if (*begin == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // ERANGE refuses text that overflows, such as 1e400; strtod may set it on underflow too.
    if (end == begin || errno == ERANGE) {
        return false;
    }
    // Trailing blanks are allowed. Anything after them, such as the second number in "1 2", fails
    // the check below.
    while (std::isspace(static_cast<unsigned char>(*end))) {
        ++end;
    }
    if (*end != '\0' || !std::isfinite(value)) {
        return false;
    }
    time = value;
    return true;
}

std::string timeOrderProblem(double from, double to) {
    // Equal times get their own wording, separate from reversed ones.
    if (from == to) {
        return "the start and end times are equal (" + shown(from) + ")";
    }
    if (from > to) {
        return "the start time " + shown(from) + " is after the end time " + shown(to);
    }
    return {};
}

std::string graphProblem(const DataSet& data, long graphNr) {
    const Graph* g = data.graph(graphNr);
    if (!g) {
        return "graph " + std::to_string(graphNr) + " does not exist (the data set has " +
               std::to_string(data.graphCount()) +
               (data.graphCount() == 1 ? " graph)" : " graphs)");
    }
    if (g->deleted()) {
        return "graph " + std::to_string(graphNr) + " has been deleted";
    }
    if (!data.rawDataOpen()) {
        return "the raw data of the data set cannot be read";
    }
    return {};
}

std::string rangeProblem(const DataSet& data, double from, double to) {
    // max keeps the last location at 1 or more, so a set with one point or none still gives a
    // range.
    const long last = std::max(1L, data.pointsPerChannel() - 1);
    const double first = data.timeOfLocation(1);
    const double end = data.timeOfLocation(last);
    // pointInterval / timeMultiplier is one sample interval in the time unit, and half of it is
    // the tolerance. With interval 1 and multiplier 1, a time 0.4 past the last location passes
    // and one 0.6 past fails.
    const double half = data.pointInterval() / data.timeMultiplier() / 2;
    for (double t : {from, to}) {
        // The finiteness test also covers times that did not come through parseTime.
        if (!std::isfinite(t) || t < first - half || t > end + half) {
            return "the time " + shown(t) + " is outside the recording (" + shown(first) + " to " +
                   shown(end) + " " + data.timeUnits() + ")";
        }
    }
    return {};
}

void graphRange(const DataSet& data, long graphNr, double& from, double& to) {
    const Graph* g = data.graph(graphNr);
    // An event graph's range comes from its stored StartTimeInMilliSec and EndTimeMilliSec, not
    // from the recording.
    if (g && g->isEventGraph()) {
        from = data.getGraphIniValue(graphNr, "StartTimeInMilliSec");
        to = data.getGraphIniValue(graphNr, "EndTimeMilliSec");
        return;
    }
    // These are the same first and last locations that rangeProblem measures against.
    from = data.timeOfLocation(1);
    to = data.timeOfLocation(std::max(1L, data.pointsPerChannel() - 1));
}

} // namespace ExportRequest
