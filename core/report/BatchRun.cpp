/*
 * Turns a folder of set files into table rows: listSets picks the files, analyse opens each one
 * and runs the finder on graph 1, header and fields lay a row out as columns, and summaryLines
 * gathers the steady VODs by unit. encode and decode carry one Row between processes as a flat
 * byte string; RowWriter and RowReader must visit the fields in exactly the same order. The
 * table's numbers go through number, so a value that is not finite shows as an empty field.
 */
#include "core/report/BatchRun.h"

#include "core/dataset/DataSet.h"
#include "core/report/ReportTexts.h"
#include "core/report/SetOpening.h"
#include "core/report/VodSummary.h"
#include "core/base/NumberFormat.h"
#include "core/base/NumberedError.h"
#include "core/base/SettingsValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Empty for a value that is not a finite number: the table never shows one.
std::string number(double v) {
    return std::isfinite(v) ? formatNumber(v, "0.000") : std::string();
}

// The summary's figures show "-" instead of an empty field when they are not finite.
std::string numberOrNone(double v) {
    return std::isfinite(v) ? formatNumber(v, "0.0") : "-";
}

// Length-prefixed fields; both ends are the same program, so numbers go as their bytes.
class RowWriter {
public:
    // A text goes as its byte length, a raw 64-bit count, then its bytes; e.g. "ab" takes 10
    // bytes.
    void text(const std::string& s) {
        count(s.size());
        out_ += s;
    }
    void count(std::size_t n) {
        const std::uint64_t v = n;
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    // The double's 8 bytes in the machine's own order, read back unchanged by RowReader::value.
    void value(double v) { out_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    // One character, which RowReader::flag accepts only as '1' or '0'.
    void flag(bool b) { out_ += b ? '1' : '0'; }
    std::string out_;
};

class RowReader {
public:
    explicit RowReader(const std::string& in) : in_(in) {}
    std::string text() {
        const std::size_t n = count();
        need(n);
        std::string s = in_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    std::size_t count() {
        std::uint64_t v = 0;
        take(&v, sizeof v);
        // A count larger than the whole input cannot be right, so decode fails at once instead of
        // looping over a huge count; text still checks its bytes against those left through need.
        if (v > in_.size()) {
            throw std::runtime_error("bad row");
        }
        return static_cast<std::size_t>(v);
    }
    double value() {
        double v = 0;
        take(&v, sizeof v);
        return v;
    }
    bool flag() {
        char c = 0;
        take(&c, 1);
        if (c != '0' && c != '1') {
            throw std::runtime_error("bad row");
        }
        return c == '1';
    }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    void need(std::size_t n) const {
        // Compares with the bytes left rather than adding n to pos_, so a huge n cannot wrap
        // around; pos_ never passes the size.
        if (in_.size() - pos_ < n) {
            throw std::runtime_error("bad row");
        }
    }
    void take(void* to, std::size_t n) {
        need(n);
        std::memcpy(to, in_.data() + pos_, n);
        pos_ += n;
    }
    // Refers to the caller's string, which must outlive the reader.
    const std::string& in_;
    std::size_t pos_ = 0;
};

} // namespace

// The field order here must match decode step for step; a change on one side alone makes every row
// fail to decode.
std::string BatchRun::encode(const Row& row) {
    RowWriter w;
    w.text(row.set);
    w.flag(row.analysed);
    const RegionFindings& f = row.findings;
    w.count(f.regions.size());
    for (const FoundRegion& r : f.regions) {
        for (double v : {r.startTime, r.endTime, r.startDistance, r.endDistance, r.length, r.vod,
                         r.ciLow, r.ciHigh, r.r2}) {
            w.value(v);
        }
        w.text(r.steadiness);
    }
    w.text(f.verdict);
    w.text(f.verdictReason);
    w.text(f.vodUnit);
    w.flag(row.hasSteadyVod);
    w.value(row.steadyVod);
    w.count(row.problems.size());
    for (const std::string& p : row.problems) {
        w.text(p);
    }
    w.text(row.report);
    return w.out_;
}

bool BatchRun::decode(const std::string& bytes, Row& result) {
    try {
        // The row is built apart and given to result only at the end, so a failed decode leaves
        // result as it was.
        RowReader r(bytes);
        Row row;
        row.set = r.text();
        row.analysed = r.flag();
        for (std::size_t n = r.count(); n > 0; --n) {
            FoundRegion g;
            for (double* v : {&g.startTime, &g.endTime, &g.startDistance, &g.endDistance, &g.length,
                              &g.vod, &g.ciLow, &g.ciHigh, &g.r2}) {
                *v = r.value();
            }
            g.steadiness = r.text();
            row.findings.regions.push_back(g);
        }
        row.findings.verdict = r.text();
        row.findings.verdictReason = r.text();
        row.findings.vodUnit = r.text();
        row.hasSteadyVod = r.flag();
        row.steadyVod = r.value();
        for (std::size_t n = r.count(); n > 0; --n) {
            row.problems.push_back(r.text());
        }
        row.report = r.text();
        // Bytes left over mean the string was not exactly one row.
        if (!r.atEnd()) {
            return false;
        }
        result = std::move(row);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool BatchRun::isSetFileName(const std::string& name) {
    // Needs a character before a dot four from the end; e.g. "a.QN2" passes, while ".qn2" (too
    // short) and "ab.qn" (no dot there) fail.
    if (name.size() < 5 || name[name.size() - 4] != '.') {
        return false;
    }
    const std::string ext = lower(name.substr(name.size() - 3));
    return ext == "qn2" || ext == "plr" || ext == "tvp" || ext == "tv2" || ext == "grd";
}

std::vector<std::string> BatchRun::listSets(const std::string& folder,
                                            std::vector<std::string>& skipped) {
    std::error_code ec;
    // The error_code form turns an unreadable folder into a runtime_error carrying the system's
    // reason.
    fs::directory_iterator it(folder, ec);
    if (ec) {
        throw std::runtime_error("cannot read the folder " + folder + ": " + ec.message());
    }
    std::vector<std::string> sets;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        // A set's lock file belongs to the set; readers and writers leave it there.
        if (name.size() > 5 && name[0] == '.' && name.compare(name.size() - 5, 5, ".lock") == 0 &&
            isSetFileName(name.substr(1, name.size() - 6))) {
            continue;
        }
        std::error_code typeError;
        // A set-named entry that is not a regular file, such as a folder, or whose type cannot be
        // read goes to skipped.
        if (isSetFileName(name) && entry.is_regular_file(typeError)) {
            sets.push_back(name);
        } else {
            skipped.push_back(name);
        }
    }
    // An error while walking the folder is reported after the loop with the same message as one at
    // the start.
    if (ec) {
        throw std::runtime_error("cannot read the folder " + folder + ": " + ec.message());
    }
    // std::sort compares bytes, so in ASCII names capitals come before lower case.
    std::sort(sets.begin(), sets.end());
    std::sort(skipped.begin(), skipped.end());
    return sets;
}

BatchRun::Row BatchRun::analyse(const std::string& setPath, const Finder& finder) {
    Row row;
    // The file name is set first, so even a failed row names its set.
    row.set = fs::path(setPath).filename().string();
    try {
        // The set stays open while opened lives; its messages become problems even when the
        // analysis succeeds.
        SetOpening opened(setPath);
        row.problems = opened.messages();
        DataSet& ds = opened.ds();
        // An old set that says its download had errors but not which samples are missing.
        if (ds.notReceived().empty() &&
            SettingsValues::iniSettingTrue(setPath, "settings", "Errors")) {
            row.problems.push_back("the test was not fully downloaded (\"Errors\" = T); part of "
                                   "its recording is missing and reads as zeros");
        }
        // The finder always works on graph 1 of the set.
        row.findings = finder(ds, 1);
        row.analysed = true;
        double steady = 0;
        // VODs of an impossible calibration stay out of the summary of a series of shots.
        if (!ds.calibrationImpossible() && RegionFindingsSource::steadyVod(row.findings, steady)) {
            // The summary uses the figure as the table shows it, so that anyone can check it.
            bool found = false;
            // The VOD is written as the table's three-decimal text and parsed back, so the summary
            // uses that figure; e.g. 6100.23456 becomes 6100.235. hasSteadyVod stays false when
            // the text does not parse.
            SettingsValues::parseDoubleCheckFound(number(steady), row.steadyVod, found);
            row.hasSteadyVod = found;
        }
    } catch (const NumberedError& e) {
        // NumberedError is caught before std::exception so its number is kept; analysed stays
        // false when the opening or the finder threw.
        row.problems.push_back(e.description() + " (error " + std::to_string(e.number()) + ")");
    } catch (const std::exception& e) {
        row.problems.push_back(e.what());
    }
    return row;
}

std::vector<std::string> BatchRun::header(std::size_t maxRegions) {
    // Six fixed columns, eight per region, then report and problems; e.g. maxRegions 2 gives 6 +
    // 16 + 2 = 24 names, the count that fields makes for every row.
    std::vector<std::string> h = {"set", "status", "vod_unit", "regions", "verdict", "steady_vod"};
    for (std::size_t i = 1; i <= maxRegions; ++i) {
        const std::string p = "region" + std::to_string(i) + "_";
        for (const char* name :
             {"start", "end", "length", "vod", "ci_low", "ci_high", "r2", "steadiness"}) {
            h.push_back(p + name);
        }
    }
    h.push_back("report");
    h.push_back("problems");
    return h;
}

std::vector<std::string> BatchRun::fields(const Row& row, std::size_t maxRegions) {
    const RegionFindings& f = row.findings;
    // A failed row keeps its name and status but leaves the findings' columns blank; steady_vod
    // depends on hasSteadyVod alone.
    std::vector<std::string> out = {row.set,
                                    row.analysed ? "analysed" : "failed",
                                    row.analysed ? f.vodUnit : "",
                                    row.analysed ? std::to_string(f.regions.size()) : "",
                                    row.analysed ? f.verdict : "",
                                    row.hasSteadyVod ? number(row.steadyVod) : ""};
    for (std::size_t i = 0; i < maxRegions; ++i) {
        if (i < f.regions.size()) {
            const FoundRegion& r = f.regions[i];
            // The same order as the header's region names; the distances travel in encode but have
            // no column.
            for (double v : {r.startTime, r.endTime, r.length, r.vod, r.ciLow, r.ciHigh}) {
                out.push_back(number(v));
            }
            out.push_back(std::isfinite(r.r2) ? ReportTexts::r2Text(r.r2) : std::string());
            out.push_back(r.steadiness);
        } else {
            // Eight empty fields for each missing region keep the columns aligned; regions past
            // maxRegions are left out of the table.
            out.insert(out.end(), 8, "");
        }
    }
    out.push_back(row.report);
    std::string problems;
    for (const std::string& p : row.problems) {
        // All problems share one field, joined by "; ", which BatchCsv::field quotes when a
        // problem contains a comma or quote.
        problems += (problems.empty() ? "" : "; ") + p;
    }
    out.push_back(problems);
    return out;
}

std::vector<std::string> BatchRun::summaryLines(const std::vector<Row>& rows) {
    // The map keeps the lines in unit-name order, and each unit is summarised apart so that VODs
    // in different units are never mixed.
    std::map<std::string, std::vector<double>> byUnit;
    for (const Row& r : rows) {
        if (r.hasSteadyVod) {
            byUnit[r.findings.vodUnit].push_back(r.steadyVod);
        }
    }
    if (byUnit.empty()) {
        return {"steady VOD: none"};
    }
    std::vector<std::string> lines;
    for (const auto& [unit, vods] : byUnit) {
        const VodSummary s = VodSummary::of(vods);
        lines.push_back("steady VOD (" + unit + "): n " + std::to_string(s.n) + ", mean " +
                        numberOrNone(s.mean) + ", SD " + numberOrNone(s.sd) + ", CV " +
                        (std::isfinite(s.cvPercent) ? formatNumber(s.cvPercent, "0.00") : "-") +
                        " %, min " + numberOrNone(s.min) + ", max " + numberOrNone(s.max));
    }
    return lines;
}
