#pragma once

#include "core/report/RegionFindings.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class DataSet;

// The analysis of a folder of data sets, one set at a time, and the table and summary made of
// it. The command line runs it; the functions here neither print nor exit.
class BatchRun {
public:
    // One set's line of the table.
    struct Row {
        std::string set; // file name within the folder
        bool analysed = false;
        RegionFindings findings;
        bool hasSteadyVod = false;
        double steadyVod = 0; // as written to the table (rounded to 0.001)
        std::vector<std::string> problems;
        std::string report; // the report file written for the set, if any
    };
    using Finder = std::function<RegionFindings(DataSet&, long graphNr)>;

    // True for the set-file extensions of every recorder kind (.qn2 .plr .tvp .tv2 .grd, any
    // letter case).
    static bool isSetFileName(const std::string& name);
    // Set files directly in folder, sorted by name; the names of other entries go to skipped.
    // Throws std::runtime_error with the reason when the folder cannot be read.
    static std::vector<std::string> listSets(const std::string& folder,
                                             std::vector<std::string>& skipped);
    // Opens the set, finds the regions of its channel graph with finder and closes the set. A
    // set that cannot be analysed answers a row with analysed false and the reasons in
    // problems; messages of the opening become problems too. Never throws for a bad set.
    static Row analyse(const std::string& setPath, const Finder& finder);

    // A row as bytes and back, for the row of a set analysed in another process. decode
    // answers false when the bytes are not one whole row.
    static std::string encode(const Row& row);
    static bool decode(const std::string& bytes, Row& row);

    // The table's column names and a row's fields, with region columns for maxRegions regions.
    static std::vector<std::string> header(std::size_t maxRegions);
    static std::vector<std::string> fields(const Row& row, std::size_t maxRegions);
    // "steady VOD (m/s): n 12, mean 6100.2, SD 15.3, CV 0.25 %, min 6080.1, max 6123.4", one
    // line per VOD unit among the rows' steady VODs; "steady VOD: none" without any.
    static std::vector<std::string> summaryLines(const std::vector<Row>& rows);
};
