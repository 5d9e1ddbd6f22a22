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
    return formatNumber(time, "0.0#####");
}

} // namespace

bool bParseTime(const std::string& text, double& rdTime) {
    const char* begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    // Only plain decimal numbers: strtod would also take "inf", "nan" and hexadecimal.
    for (const char* p = begin; *p; ++p) {
        const char c = *p;
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' &&
            c != 'e' && c != 'E' && !std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    if (*begin == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    while (std::isspace(static_cast<unsigned char>(*end))) {
        ++end;
    }
    if (*end != '\0' || !std::isfinite(value)) {
        return false;
    }
    rdTime = value;
    return true;
}

std::string sTimeOrderProblem(double from, double to) {
    if (from == to) {
        return "the start and end times are equal (" + shown(from) + ")";
    }
    if (from > to) {
        return "the start time " + shown(from) + " is after the end time " + shown(to);
    }
    return {};
}

std::string sGraphProblem(const DataSet& data, long graphNr) {
    const Graph* g = data.graph(graphNr);
    if (!g) {
        return "graph " + std::to_string(graphNr) + " does not exist (the data set has " +
               std::to_string(data.lGraphCount()) +
               (data.lGraphCount() == 1 ? " graph)" : " graphs)");
    }
    if (g->bDeleted()) {
        return "graph " + std::to_string(graphNr) + " has been deleted";
    }
    if (!data.bRawDataOpen()) {
        return "the raw data of the data set cannot be read";
    }
    return {};
}

std::string sRangeProblem(const DataSet& data, double from, double to) {
    const long last = std::max(1L, data.lPointsPerChannel() - 1);
    const double first = data.dTimeOfLocation(1);
    const double end = data.dTimeOfLocation(last);
    const double half = data.dPointInterval() / data.dTimeMultiplier() / 2;
    for (double t : {from, to}) {
        if (!std::isfinite(t) || t < first - half || t > end + half) {
            return "the time " + shown(t) + " is outside the recording (" + shown(first) + " to " +
                   shown(end) + " " + data.sTimeUnits() + ")";
        }
    }
    return {};
}

void GraphRange(const DataSet& data, long graphNr, double& rdFrom, double& rdTo) {
    const Graph* g = data.graph(graphNr);
    if (g && g->bIsEventGraph()) {
        rdFrom = data.dGetGraphIniValue(graphNr, "StartTimeInMilliSec");
        rdTo = data.dGetGraphIniValue(graphNr, "EndTimeMilliSec");
        return;
    }
    rdFrom = data.dTimeOfLocation(1);
    rdTo = data.dTimeOfLocation(std::max(1L, data.lPointsPerChannel() - 1));
}

} // namespace ExportRequest
