#pragma once

#include "core/report/RegionFindings.h"

#include <ctime>
#include <string>
#include <vector>

class DataSet;

// What the one-page test report of a data set shows, gathered without drawing: the header
// figures, the regions table, the VOD labels of the sub-graphs and the footer, and the part of
// the graph the picture shows. The page painter only lays these out.
class TestReport {
public:
    struct Field {
        std::string label, value;
    };
    struct RegionRow {
        std::string number, start, end, length, vodWithCi, r2, steadiness;
    };
    struct SubGraphLabel {
        long graphNr = 0;
        std::string title, label;
    };
    struct Line {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::string label;
    };

    // Gathers the report of live graph graphNr of an open data set from the regions found on
    // it; the graph's own series and window are left as they are. Throws NumberedError when the
    // set file lacks what every set has, std::runtime_error for a graph that is not live.
    static TestReport build(DataSet& ds, long graphNr, const RegionFindings& findings,
                            const std::string& version, std::time_t made);

    std::string setName;
    // "Date Downloaded", recorder, speeds, probe, calibration, and a "Warning" for each problem
    // of the set's data (dataProblems of the data set).
    std::vector<Field> header;
    std::string comment; // line breaks as '\n'
    std::string timeUnit, distanceUnit, vodUnit;
    std::vector<RegionRow> regions;
    std::string verdict, verdictReason;
    std::vector<SubGraphLabel> subGraphLabels;
    std::string footer;

    // The picture: the time range around the regions (the whole graph when none were found),
    // the distance range of the data in it, and one line with its label per region.
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::string graphTitle;
    std::vector<Line> regionLines;
    // The graph's points in that time range, thinned to the picture (1-based, n points).
    std::vector<double> x, y;
    long n = 0;
};
