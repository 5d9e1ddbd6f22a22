/*
 * Tests BatchRun. The cases cover which file names count as set files, listing a folder's sets
 * while naming the rest as skipped, and the error for a folder that cannot be read. Other cases
 * analyse a set through a caller-supplied findings callback, turn a row into header-aligned
 * fields, encode a row to bytes and decode it back, and summarise steady VOD values per unit. The
 * region helper builds a FoundRegion whose confidence interval lies 10 either side of the VOD,
 * with a fixed r2.
 */
#include "core/report/BatchRun.h"

#include "core/report/RegionFindings.h"
#include "core/base/ScriptedUserInteraction.h"

#include "tests/support/DataSetFixture.h"
#include "tests/support/RecordingGraphShell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

FoundRegion region(double start, double end, double vod, const std::string& steadiness,
                   double length) {
    FoundRegion r;
    r.startTime = start;
    r.endTime = end;
    r.vod = vod;
    r.ciLow = vod - 10;
    r.ciHigh = vod + 10;
    r.r2 = 0.9999;
    r.length = length;
    r.steadiness = steadiness;
    return r;
}

// Extensions match regardless of case, but a bare extension, a name with no dot or a longer
// extension is not a set.
TEST(BatchRun, SetFileNamesOfEveryRecorderKind) {
    const struct {
        const char* name;
        bool isSet;
    } cases[] = {{"shot.qn2", true}, {"SHOT.QN2", true}, {"old.plr", true},   {"t.tvp", true},
                 {"t.tv2", true},    {"g.grd", true},    {"shot.raw", false}, {"notes.txt", false},
                 {".qn2", false},    {"qn2", false},     {"shot.qn2x", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BatchRun::isSetFileName(c.name), c.isSet);
    }
}

TEST(BatchRun, ListsTheSetsOfAFolderAndNamesTheRest) {
    TempDir dir;
    for (const char* name : {"b.qn2", "a.QN2", "a.raw", "notes.txt"}) {
        writeBytes(dir.file(name), "x");
    }
    // A folder whose name looks like a set is not a set and is listed as skipped.
    std::filesystem::create_directory(dir.file("inner.qn2"));
    std::vector<std::string> skipped;
    const std::vector<std::string> sets = BatchRun::listSets(dir.path(), skipped);
    // Both lists come back in name order: a.QN2 before b.qn2, and the skipped names sorted too.
    EXPECT_EQ(sets, (std::vector<std::string>{"a.QN2", "b.qn2"}));
    EXPECT_EQ(skipped, (std::vector<std::string>{"a.raw", "inner.qn2", "notes.txt"}));
}

TEST(BatchRun, AFolderThatCannotBeReadIsAnErrorWithItsReason) {
    TempDir dir;
    writeBytes(dir.file("plain-file"), "x");
    // A missing path and a plain file must both throw runtime_error whose message starts with the
    // folder, a colon and a space before the reason.
    for (const std::string& folder : {dir.file("missing"), dir.file("plain-file")}) {
        SCOPED_TRACE(folder);
        std::vector<std::string> skipped;
        try {
            BatchRun::listSets(folder, skipped);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("cannot read the folder " + folder + ": ", 0), 0u)
                << e.what();
        }
    }
}

class BatchAnalyse : public ::testing::Test {
protected:
    std::string set() {
        // Writes 4000 samples of 2000 under the name shot and returns the set path.
        return DataSetFixture::write(dir.path(), "shot", std::vector<std::uint16_t>(4000, 2000));
    }
    TempDir dir;
    ScriptedUserInteraction ui;
    RecordingGraphShell shell;
};

TEST_F(BatchAnalyse, AnalysedSetKeepsItsFindingsAndTheSteadyVodAsTabled) {
    const std::string path = set();
    long askedGraph = 0;
    // The callback stands in for the analysis: it returns fixed findings and records which graph
    // it was asked about.
    const BatchRun::Row row = BatchRun::analyse(path, [&](DataSet&, long graphNr) {
        askedGraph = graphNr;
        RegionFindings f;
        f.regions = {region(1, 2, 5200.12345, "steady", 1.0),
                     region(2, 3, 6100.98765, "steady", 3.0), region(3, 4, 4000, "decaying", 5.0)};
        f.verdict = "steady detonation";
        f.vodUnit = "m/s";
        return f;
    });
    EXPECT_EQ(askedGraph, 1);
    EXPECT_TRUE(row.analysed);
    EXPECT_EQ(row.set, "shot.qn2");
    EXPECT_EQ(row.findings.regions.size(), 3u);
    // Of the two steady regions, with lengths 1 and 3, the second is longest, and 6100.98765
    // written to three decimals is 6100.988.
    ASSERT_TRUE(row.hasSteadyVod);
    EXPECT_EQ(row.steadyVod, 6100.988); // the longest steady region, rounded as written

    // Both take the number of region columns; with 4 columns and 3 regions, the region4 fields are
    // empty.
    const std::vector<std::string> header = BatchRun::header(4);
    const std::vector<std::string> fields = BatchRun::fields(row, 4);
    ASSERT_EQ(fields.size(), header.size());
    auto column = [&](const std::string& name) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name) {
                return fields[i];
            }
        }
        return std::string("(no column ") + name + ")";
    };
    EXPECT_EQ(column("status"), "analysed");
    EXPECT_EQ(column("steady_vod"), "6100.988");
    EXPECT_EQ(column("region2_vod"), "6100.988");
    // The low bound is 6100.98765 - 10, written with three decimals as 6090.988.
    EXPECT_EQ(column("region2_ci_low"), "6090.988");
    EXPECT_EQ(column("region3_steadiness"), "decaying");
    EXPECT_EQ(column("region4_vod"), "");
    EXPECT_EQ(column("regions"), "3");
}

TEST_F(BatchAnalyse, FailedOrFallingShotsGiveNoSteadyVod) {
    const std::string path = set();
    const struct {
        const char* name;
        RegionFindings findings;
    } cases[] = {
        {"failed shot", {{region(1, 2, 6000, "steady", 2)}, "failed", "", "m/s"}},
        {"no steady region",
         {{region(1, 2, 6000, "decaying", 2)}, "decaying detonation", "", "m/s"}},
        {"no region", {{}, "failed", "", "m/s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchRun::Row row =
            BatchRun::analyse(path, [&](DataSet&, long) { return c.findings; });
        EXPECT_TRUE(row.analysed);
        EXPECT_FALSE(row.hasSteadyVod);
    }
}

TEST_F(BatchAnalyse, BadSetsAreRowsWithTheirReason) {
    const std::string missingRaw = set();
    // Deleting the raw file next to the set gives a set with missing raw data; the empty file
    // gives a set file without settings.
    std::remove(dir.file("shot.raw").c_str());
    writeBytes(dir.file("empty.qn2"), "");
    const std::string emptySet = dir.file("empty.qn2");
    const struct {
        const char* name;
        std::string path, reason;
    } cases[] = {
        {"raw file missing", missingRaw,
         "the raw data file " + dir.file("shot.raw") + " is missing"},
        {"set file without settings", emptySet, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        const BatchRun::Row row = BatchRun::analyse(c.path, [&](DataSet&, long) {
            asked = true;
            return RegionFindings{};
        });
        EXPECT_FALSE(row.analysed);
        // The callback must not run for a set that could not be opened.
        EXPECT_FALSE(asked);
        ASSERT_FALSE(row.problems.empty());
        if (!c.reason.empty()) {
            EXPECT_EQ(row.problems.back(), c.reason);
        }
        const std::vector<std::string> fields = BatchRun::fields(row, 1);
        // Field 1 is the status column, and the last field carries the last problem text.
        EXPECT_EQ(fields[1], "failed");
        EXPECT_NE(fields.back().find(row.problems.back()), std::string::npos);
    }
}

TEST(BatchRun, RowsPassAsBytesWholeOrNotAtAll) {
    BatchRun::Row row;
    row.set = "shot 1.qn2";
    row.analysed = true;
    // A tiny negative VOD, an empty steadiness, CR LF in the reason, an empty problem and a
    // problem with a NUL inside check that encoding keeps every value exact.
    row.findings.regions = {region(0.5, 2.25, 6100.123456789, "steady", 12.5),
                            region(2.25, 3, -1e-300, "", 0)};
    row.findings.verdict = "steady detonation";
    row.findings.verdictReason = "line one\r\nline two";
    row.findings.vodUnit = "ft/s";
    row.hasSteadyVod = true;
    row.steadyVod = 6100.123;
    row.problems = {"first", "", std::string("nul\0inside", 11)};
    row.report = "/tmp/r.pdf";
    const std::string bytes = BatchRun::encode(row);

    BatchRun::Row back;
    ASSERT_TRUE(BatchRun::decode(bytes, back));
    EXPECT_EQ(BatchRun::fields(back, 3), BatchRun::fields(row, 3));
    EXPECT_EQ(back.findings.verdictReason, row.findings.verdictReason);
    EXPECT_EQ(back.findings.regions[0].startDistance, row.findings.regions[0].startDistance);
    EXPECT_EQ(back.findings.regions[1].vod, -1e-300);
    EXPECT_EQ(back.steadyVod, row.steadyVod);
    EXPECT_EQ(back.problems, row.problems);

    // Every strict prefix of the bytes must fail to decode and leave the target row untouched;
    // bytes with one extra character must fail too.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        BatchRun::Row partial;
        partial.set = "untouched";
        ASSERT_FALSE(BatchRun::decode(bytes.substr(0, cut), partial)) << cut;
        EXPECT_EQ(partial.set, "untouched");
    }
    EXPECT_FALSE(BatchRun::decode(bytes + "x", back));
}

TEST(BatchRunSummary, OneLinePerVodUnitOverTheSteadyVods) {
    // Only analysed rows with a steady VOD count; they are grouped by unit, with ft/s listed
    // before m/s.
    auto row = [](const std::string& unit, bool steady, double vod) {
        BatchRun::Row r;
        r.analysed = true;
        r.findings.vodUnit = unit;
        r.hasSteadyVod = steady;
        r.steadyVod = vod;
        return r;
    };
    const std::vector<BatchRun::Row> rows = {row("m/s", true, 6000), row("ft/s", true, 20000),
                                             row("m/s", true, 6200), row("m/s", false, 1)};
    // For m/s, 6000 and 6200 give mean 6100, sample SD sqrt(20000) = 141.4 and CV 141.4 / 6100 =
    // 2.32 %; a single value has no SD or CV, so both are shown as -.
    EXPECT_EQ(BatchRun::summaryLines(rows),
              (std::vector<std::string>{
                  "steady VOD (ft/s): n 1, mean 20000.0, SD -, CV - %, min 20000.0, max 20000.0",
                  "steady VOD (m/s): n 2, mean 6100.0, SD 141.4, CV 2.32 %, min 6000.0, max "
                  "6200.0"}));
    // When no row has a steady VOD, the summary is the single line saying none.
    EXPECT_EQ(BatchRun::summaryLines({row("m/s", false, 1)}),
              std::vector<std::string>{"steady VOD: none"});
}

} // namespace
