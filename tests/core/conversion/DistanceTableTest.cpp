/*
 * Checks the distance lookup tables that DistanceTable builds from a set file's channel
 * calibration, each entry mapping a sample value to a distance. The set file's extension picks the
 * recorder kind: .qn2, .plr, .grd, .tvp or .tv2. SetFileText writes set files in their CRLF
 * layout, and per-kind builders give a realistic calibration. qn2Distance, plmStandard,
 * plmInputRes and grandoDistance restate each formula step by step, so most entries can be
 * compared bit for bit. The fixture's build writes the file, reads it into the SetFile, hands that
 * and the RawFileSettings to the lookup, then builds into table and highest. primeSentinel and
 * expectUntouched show that failed or skipped builds leave both as they were, and the error cases
 * check each NumberedError's number, source and description.
 */
#include "core/conversion/DistanceTable.h"

#include "core/base/NumberedError.h"
#include "core/base/ScriptedUserInteraction.h"
#include "core/base/SetFile.h"
#include "core/rawdata/RawFileSettings.h"

#include "tests/support/ExpectNumberedError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A set file as ordered sections of ordered keys, written in the files' own layout.
class SetFileText {
public:
    // An existing key keeps its place and takes the new value. A new key goes to the end of its
    // section and a new section to the end of the file, so no key is ever written twice.
    void set(const std::string& section, const std::string& key, const std::string& value) {
        for (auto& s : sections_) {
            if (s.first == section) {
                for (auto& kv : s.second) {
                    if (kv.first == key) {
                        kv.second = value;
                        return;
                    }
                }
                s.second.emplace_back(key, value);
                return;
            }
        }
        sections_.push_back({section, {{key, value}}});
    }
    void set(const std::string& section, const std::string& key, long value) {
        set(section, key, std::to_string(value));
    }
    // Removes the key from the first section that has it; a missing section or key changes
    // nothing.
    void erase(const std::string& section, const std::string& key) {
        for (auto& s : sections_) {
            if (s.first == section) {
                for (auto it = s.second.begin(); it != s.second.end(); ++it) {
                    if (it->first == key) {
                        s.second.erase(it);
                        return;
                    }
                }
            }
        }
    }
    // Sections and keys come out in the order they were first set, each line as key=value with no
    // spaces and ending in CR LF.
    void write(const std::string& path) const {
        std::string text;
        for (const auto& s : sections_) {
            text += "[" + s.first + "]\r\n";
            for (const auto& kv : s.second) {
                text += kv.first + "=" + kv.second + "\r\n";
            }
        }
        writeBytes(path, text);
    }

private:
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections_;
};

// Calibration of a Quenlo II test as a recorder stores it: a 250-ohm reference, a probe
// supply near 22 V read through a 0.2 divider, the probe voltage near 90 % of full scale.
struct Qn2Values {
    // qn2Distance multiplies vf, vtf, kvs and kvt by 0.000001, and rp and rsrf by 0.001. So rsrf
    // 249870 is 249.87 ohms and kvt 201347 a gain of 0.201347. vt and vs are 14-bit readings of a
    // 5 V range.
    long vf = -1830, vtf = 2470, kvs = 998615, kvt = 201347, rp = 1380, rsrf = 249870;
    long vt[16] = {14452, 14455, 14449, 14457, 14453, 14451, 14456, 14454,
                   14450, 14458, 14452, 14453, 14455, 14451, 14454, 14452};
    long vs[16] = {14841, 14839, 14843, 14840, 14838, 14842, 14841, 14840,
                   14839, 14844, 14840, 14841, 14838, 14842, 14840, 14841};
    // Read only by qn2Distance. qn2SetFile always writes "10.8", so tests that change ru write the
    // unit resistance themselves.
    double ru = 10.8;
};

SetFileText qn2SetFile(const Qn2Values& v) {
    SetFileText f;
    f.set("settings", "Length unit for unit resistance", "m");
    f.set("settings", "DataCollector", "QuenloVOD");
    f.set("settings", "NrChannels", 1);
    f.set("Channel1", "Unit resistance", "10.8");
    f.set("Channel1", "VF", v.vf);
    f.set("Channel1", "VTF", v.vtf);
    f.set("Channel1", "KVS", v.kvs);
    f.set("Channel1", "KVT", v.kvt);
    f.set("Channel1", "RP", v.rp);
    f.set("Channel1", "RSRF", v.rsrf);
    for (int i = 0; i < 16; ++i) {
        f.set("Channel1", "VT" + std::to_string(i), v.vt[i]);
        f.set("Channel1", "VS" + std::to_string(i), v.vs[i]);
    }
    return f;
}

// The Quenlo II formula written out step by step, for one sample value.
double qn2Distance(const Qn2Values& v, double offset, int j) {
    // Both 16-reading sums are averaged and turned into volts at 5/16383 per 14-bit step, while
    // the sample j is a 12-bit value at 5/4095 per step.
    double sumVT = 0, sumVS = 0;
    for (int i = 0; i < 16; ++i) {
        sumVT += v.vt[i];
        sumVS += v.vs[i];
    }
    const double vf = v.vf * 0.000001;
    const double rp = v.rp * 0.001;
    const double rsrf = v.rsrf * 0.001;
    const double kvt = v.kvt * 0.000001;
    // offset stands in for VF in the total voltage only. With the defaults and offset = VTF
    // (0.00247 V), the average 14453.25 gives about 4.4111 V and vtot about 21.90 V.
    const double vtot = ((5.0 / 16383) * (sumVT / 16) - offset) / kvt;
    const double kvs = v.kvs * 0.000001;
    const double vs0 = (sumVS / 16) * 5 / 16383 / kvs - vf;
    // vx0 is the probe voltage at the start reading; with the defaults, vs0 of about 4.537 V gives
    // vx0 of about 4.441 V.
    const double vx0 = (rsrf * vs0 - rp * vtot) / (rsrf - rp);
    const double vs = (j * 5.0 / 4095) / kvs - vf;
    double x = (rsrf * vs - rp * vtot) / (rsrf - rp);
    // The clamps apply in order. First, no voltage goes above the start, which makes later entries
    // 0. Next, x stays just under vtot, so vtot - x never reaches 0. Last, a negative result
    // becomes one microvolt, so the largest distance stays finite.
    if (x >= vx0) {
        x = vx0;
    }
    if (x >= vtot) {
        x = vtot * 0.99999;
    }
    if (x < 0) {
        x = 0.000001;
    }
    // rsrf/ru times the change in the divider ratio from the start. With the defaults, table[0] is
    // about 249.87 * 0.2544 / 10.8, which is 5.887.
    return (rsrf / v.ru) * (vx0 / (vtot - vx0) - x / (vtot - x));
}

class DistanceTableTest : public ::testing::Test {
protected:
    // Builds the table of set file `name` (written from f) for a channel.
    void build(const SetFileText& f, const std::string& name, long channel) {
        // Each step works on the fixture's own members, so a second build replaces the path and
        // set but reuses the same lookup, as the calibration-change test needs.
        path = dir.file(name);
        f.write(path);
        set.setUp(path);
        lookup.setUp(set, raw);
        lookup.makeDistanceTable(channel, table, highest);
    }
    // A failing or empty build must leave the caller's table as it was.
    void expectUntouched() const {
        ASSERT_EQ(table.size(), 3u);
        EXPECT_EQ(table[1], -2.5);
        EXPECT_EQ(highest, -7);
    }
    // A three-entry table and a highest of -7 match no table built here (4096 or 16384 entries,
    // highest 4095 or 16383), so any write to either shows in expectUntouched.
    void primeSentinel() {
        table = {1.0, -2.5, 3.0};
        highest = -7;
    }

    TempDir dir;
    ScriptedUserInteraction ui;
    std::string path;
    SetFile set;
    RawFileSettings raw;
    DistanceTable lookup;
    std::vector<double> table;
    long highest = 0;
};

TEST_F(DistanceTableTest, Qn2TableIs4096EntriesFromChannelOneWhateverChannelIsAsked) {
    const Qn2Values v;
    std::vector<double> first;
    // Channels 2 and 7 do not exist in this file (NrChannels 1), yet each request gives the table
    // of Channel1.
    for (long channel : {1L, 2L, 7L}) {
        SCOPED_TRACE(channel);
        build(qn2SetFile(v), "test.qn2", channel);
        ASSERT_EQ(table.size(), 4096u);
        EXPECT_EQ(highest, 4095);
        if (first.empty()) {
            first = table;
        }
        EXPECT_EQ(table, first);
    }
}

TEST_F(DistanceTableTest, Qn2EntriesAgreeWithTheFormulaToTheLastBit) {
    const Qn2Values v;
    build(qn2SetFile(v), "test.QN2", 1); // the kind is matched without regard to case
    // With these defaults 3710 is the first start-reading value, so 3700 and 3708 sit just below
    // it and 4095 above it.
    for (int j : {0, 1, 77, 78, 79, 500, 2048, 3000, 3700, 3708, 4095}) {
        SCOPED_TRACE(j);
        // Exact equality: the helper repeats the formula's steps in the same order, so the doubles
        // must agree in every bit.
        EXPECT_EQ(table[j], qn2Distance(v, v.vtf * 0.000001, j));
    }
}

// An ideal circuit (no offsets, unit gains, Rp = 0) whose distances follow from the divider
// alone: probe voltage v = Vt * R / (R + Rsrf), distance = (R0 - R) / Ru.
TEST_F(DistanceTableTest, Qn2IdealCircuitGivesThePhysicalDistances) {
    // With vt at 16383 the total is exactly 5 V. vs at 8192 puts the start at 8192 * 4095 / 16383
    // = 2047.6 on the 12-bit axis, so table[2048] is the first 0.
    Qn2Values v;
    v.vf = 0;
    v.vtf = 0;
    v.kvs = 1000000;
    v.kvt = 1000000;
    v.rp = 0;
    v.rsrf = 100000; // 100 ohms
    for (int i = 0; i < 16; ++i) {
        v.vt[i] = 16383; // 5 V
        v.vs[i] = 8192;  // half of it: R0 = Rsrf
    }
    v.ru = 10;
    SetFileText f = qn2SetFile(v);
    f.set("Channel1", "Unit resistance", "10");
    build(f, "ideal.qn2", 1);
    // R0 = 100 * 8192 / 8191, about 100.012 ohms, so table[0] is about 10.001.
    const double r0 = 100.0 * 8192 / (16383 - 8192);
    EXPECT_NEAR(table[0], r0 / 10, 1e-6);                                     // probe gone: R = 0
    // 1365 * 3 = 4095, so R = 100 * 1365 / 2730 = 50 ohms and the distance is about 5.001.
    EXPECT_NEAR(table[1365], (r0 - 100.0 * 1365 / (4095 - 1365)) / 10, 1e-9); // v = Vt / 3
    EXPECT_NEAR(table[1365], 5.0, 0.01);
    EXPECT_EQ(table[2048], 0.0); // at the start reading
}

TEST_F(DistanceTableTest, Qn2DistanceIsZeroFromTheStartReadingAndGrowsAsTheValueFalls) {
    const Qn2Values v;
    build(qn2SetFile(v), "test.qn2", 1);
    double sumVS = 0;
    for (long r : v.vs) {
        sumVS += r;
    }
    // The start reading on the 12-bit axis of the table.
    const int start = static_cast<int>(std::ceil(sumVS / 16 * 4095 / 16383));
    for (int j = start; j <= 4095; ++j) {
        ASSERT_EQ(table[j], 0.0) << j;
    }
    EXPECT_GT(table[start - 1], 0.0);
    // Below about j = 98 the corrected voltage is negative and clamped to one microvolt, giving
    // equal entries. That is why this loop checks only >= and the strict loop below begins at 200.
    for (int j = 1; j < start; ++j) {
        ASSERT_GE(table[j - 1], table[j]) << j;
    }
    // Strictly growing wherever the probe voltage is above 0.
    for (int j = 200; j < start; ++j) {
        ASSERT_GT(table[j - 1], table[j]) << j;
    }
    // R0 of this calibration is about 63.6 ohms: 5.89 m of probe at 10.8 ohms per metre.
    EXPECT_NEAR(table[0], 5.887, 0.002);
}

// The last table built is kept for the next set of the same calibration: a change of any one
// value must give that value's table, and the old calibration its old table again.
TEST_F(DistanceTableTest, Qn2TableFollowsEveryCalibrationValueFromOneSetToTheNext) {
    const struct {
        const char* name;
        std::function<void(Qn2Values&)> change;
    } cases[] = {
        {"VF", [](Qn2Values& v) { v.vf += 1; }},
        {"VTF", [](Qn2Values& v) { v.vtf += 1; }},
        {"KVS", [](Qn2Values& v) { v.kvs += 1; }},
        {"KVT", [](Qn2Values& v) { v.kvt += 1; }},
        {"RP", [](Qn2Values& v) { v.rp += 1; }},
        {"RSRF", [](Qn2Values& v) { v.rsrf += 1; }},
        {"VT15", [](Qn2Values& v) { v.vt[15] += 1; }},
        {"VS0", [](Qn2Values& v) { v.vs[0] += 1; }},
        {"unit resistance", [](Qn2Values& v) { v.ru = 10.9; }},
    };
    const auto expectTableOf = [&](const Qn2Values& v) {
        SetFileText f = qn2SetFile(v);
        // qn2SetFile always writes 10.8, so a changed unit resistance must be written here; only
        // 10.8 and 10.9 occur.
        f.set("Channel1", "Unit resistance", v.ru == 10.8 ? "10.8" : "10.9");
        build(f, "test.qn2", 1);
        ASSERT_EQ(table.size(), 4096u);
        for (int j = 0; j < 4096; ++j) {
            ASSERT_EQ(table[j], qn2Distance(v, v.vtf * 0.000001, j)) << j;
        }
    };
    const Qn2Values base;
    // For each case, the base, the change twice and the base again are built with the same lookup.
    // A kept table that ignores any one value, or is not rebuilt when the old values return, then
    // gives a wrong entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Qn2Values changed;
        c.change(changed);
        expectTableOf(base);
        expectTableOf(changed);
        expectTableOf(changed);
        expectTableOf(base);
    }
}

TEST_F(DistanceTableTest, Qn2VtfInsideTheBandIsTheOffsetElseVf) {
    const struct {
        const char* name;
        const char* vtf; // nullptr: absent
        double offset;
    } cases[] = {
        {"upper limit", "100000", 0.1},
        {"lower limit", "-100000", -0.1},
        {"just above", "100001", -1830 * 0.000001},
        {"just below", "-100001", -1830 * 0.000001},
        {"absent", nullptr, -1830 * 0.000001},
        {"not a number", "abc", -1830 * 0.000001},
        {"zero", "0", 0.0},
    };
    // A VTF from -100000 to 100000 inclusive (±0.1 V) is the offset, and a VTF of 0 is still an
    // offset of 0. A VTF past either limit, absent or not a number leaves VF (-1830, that is
    // -0.00183 V) in its place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Qn2Values v;
        SetFileText f = qn2SetFile(v);
        if (c.vtf) {
            f.set("Channel1", "VTF", c.vtf);
        } else {
            f.erase("Channel1", "VTF");
        }
        build(f, "test.qn2", 1);
        // Both lie below the start reading at 3710, where entries are nonzero and depend on the
        // offset.
        for (int j : {100, 2500}) {
            EXPECT_EQ(table[j], qn2Distance(v, c.offset, j)) << j;
        }
    }
}

TEST_F(DistanceTableTest,
       Qn2NegativeVoltageIsClampedSoTheLowestValuesGiveTheLargestFiniteDistance) {
    Qn2Values v;
    v.vf = 9000; // a large positive offset makes the low readings negative after correction
    build(qn2SetFile(v), "test.qn2", 1);
    double largest = 0;
    for (double d : table) {
        ASSERT_TRUE(std::isfinite(d));
        largest = std::max(largest, d);
    }
    // Distances only fall as the value rises, so the clamped lowest values hold the largest one.
    EXPECT_EQ(table[0], largest);
    EXPECT_EQ(table[0], table[1]); // both clamped to the same 1 microvolt
    EXPECT_EQ(table[0], qn2Distance(v, v.vtf * 0.000001, 0));
}

// Pellam: the keys of both circuits, so the data version alone picks the formula.
struct PlmValues {
    // vsfm 1520 is 0.00152 V, vskm 998000 a gain of 0.998, rsrf 100000 is 100 ohms, mcRp 2200 is
    // 2.2 ohms, and mcRin is in ohms. vt is a string, parsed with stod, so cases can replace it;
    // 12000000 is 12 V.
    long vsfm = 1520, vskm = 998000, rsrf = 100000, mcRp = 2200, mcRin = 1000000;
    const char* vt = "12000000";
    long vs[8] = {9001, 8998, 9003, 9000, 8999, 9002, 9000, 9001};
    double ru = 10.8;
};

SetFileText plmSetFile(const PlmValues& p, const char* dv) {
    SetFileText f;
    f.set("settings", "DataCollector", "Pellam");
    f.set("settings", "Length unit for unit resistance", "m");
    // A null dv leaves DV out of the file.
    if (dv) {
        f.set("settings", "DV", dv);
    }
    f.set("Channel1", "Unit resistance", "10.8");
    f.set("Channel1", "VSFM", p.vsfm);
    f.set("Channel1", "VSKM", p.vskm);
    f.set("Channel1", "VT", p.vt);
    f.set("Channel1", "RSRF", p.rsrf);
    f.set("Channel1", "MC_RP", p.mcRp);
    f.set("Channel1", "MC_RIN", p.mcRin);
    for (int i = 0; i < 8; ++i) {
        f.set("Channel1", "VS" + std::to_string(i), p.vs[i]);
    }
    return f;
}

// The eight readings sum to 72004, an average of 9000.5.
double plmAverage(const PlmValues& p) {
    double sum = 0;
    for (long r : p.vs) {
        sum += r;
    }
    return sum / 8;
}

// Steps of 5/16383 over the whole 14-bit range. With the defaults, vinit = (9000.5 * 5 / 16383 -
// 0.00152) * 0.998 is about 2.740 V, and r0 = 100 * 2.740 / 9.260 is about 29.59 ohms.
double plmStandard(const PlmValues& p, int i) {
    const double vsfm = p.vsfm * 0.000001;
    const double vskm = p.vskm / 1000000.0;
    const double vtot = std::stod(p.vt) * 0.000001;
    const double rsrf = p.rsrf * 0.001;
    const double vinit = (plmAverage(p) * 5 / 16383 - vsfm) * vskm;
    const double r0 = rsrf * vinit / (vtot - vinit);
    double v = (vsfm + i * 5.0 / 16383) / vskm;
    if (v >= vinit) {
        v = vinit;
    }
    if (v >= vtot) {
        v = vtot * 0.999;
    }
    // A resistance above r0 is held at r0, so no entry is negative.
    double r = v / (vtot - v) * rsrf;
    if (r > r0) {
        r = r0;
    }
    return (r0 - r) * (1 / p.ru);
}

// Unlike plmStandard, a gain outside 0.9 to 1.1 becomes 1.0, the divider takes in the input
// resistance rin and subtracts rmcp, and only r is clamped to r0.
double plmInputRes(const PlmValues& p, int i, double ru) {
    const double vsfm = p.vsfm * 0.000001;
    double ks = p.vskm / 1000000.0;
    if (ks > 1.1 || ks < 0.9) {
        ks = 1.0;
    }
    const double rmcp = p.mcRp / 1000.0;
    const double rin = p.mcRin;
    const double vtot = std::stod(p.vt) * 0.000001;
    const double rsrf = p.rsrf * 0.001;
    auto volts = [&](double r) { return (r * 5 / 16383 - vsfm) / ks; };
    auto ohms = [&](double v) {
        return rsrf / (vtot / v - (rsrf * (1 - 2.5 / v) + rin) / rin) - rmcp;
    };
    const double r0 = ohms(volts(plmAverage(p)));
    double r = ohms(volts(i));
    if (r > r0) {
        r = r0;
    }
    return (r0 - r) * (1 / ru);
}

TEST_F(DistanceTableTest, PellamDataVersionPicksTheCircuit) {
    const struct {
        const char* dv;
        bool inputRes;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", false}, {"4", false}, {"5", false},
                 {"-3", false},    {"2", true},  {"3", true},  {"6", true}};
    const PlmValues p;
    // DV 2, 3 and 6 pick the input-resistance circuit; an absent DV and 0, 1, 4, 5 and -3 pick the
    // standard one. No message is shown either way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dv ? c.dv : "absent");
        build(plmSetFile(p, c.dv), "test.plr", 1);
        ASSERT_EQ(table.size(), 16384u);
        EXPECT_EQ(highest, 16383);
        for (int i : {0, 1, 3000, 9000, 16383}) {
            const double expected = c.inputRes ? plmInputRes(p, i, p.ru) : plmStandard(p, i);
            EXPECT_EQ(table[i], expected) << i;
        }
        EXPECT_TRUE(ui.messages().empty());
    }
}

TEST_F(DistanceTableTest, PellamInitialProbeLengthIsStoredRounded) {
    const PlmValues p;
    build(plmSetFile(p, "1"), "test.plr", 1);
    const double vinit = (plmAverage(p) * 5 / 16383 - 0.00152) * 0.998;
    const double r0 = 100 * vinit / (12 - vinit);
    // r0 of about 29.59 ohms is 2.74 m at 10.8 ohms per metre, so IPL is written as "3".
    EXPECT_EQ(set.getMainStr("IPL"), std::to_string(std::lround(r0 / 10.8)));
}

TEST_F(DistanceTableTest, PellamNewerDataVersionShowsTheMessageAndBuildsNothing) {
    primeSentinel();
    path = dir.file("test.plr");
    plmSetFile(PlmValues(), "7").write(path);
    set.setUp(path);
    lookup.setUp(set, raw);
    lookup.makeDistanceTable(1, table, highest);
    expectUntouched();
    // One message, under a title with two leading spaces, while table and highest stay as primed.
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, "  Message");
    EXPECT_EQ(ui.messages()[0],
              "This data set was downloaded by a version of the Pellam software that is newer "
              "than this version.\r\nPlease obtain the newest version of the software from the "
              "maker's web site");
}

TEST_F(DistanceTableTest, PellamGainOutsideTheBandIsReplacedOnlyInTheInputResistanceCircuit) {
    PlmValues p;
    // A gain of 1.2 lies outside 0.9 to 1.1.
    p.vskm = 1200000;
    build(plmSetFile(p, "1"), "std.plr", 1);
    EXPECT_EQ(table[5000], plmStandard(p, 5000)); // gain 1.2 used as it stands
    build(plmSetFile(p, "2"), "res.plr", 1);
    EXPECT_EQ(table[5000], plmInputRes(p, 5000, p.ru)); // written with gain 1.0
    PlmValues unity = p;
    unity.vskm = 1000000;
    EXPECT_EQ(table[5000], plmInputRes(unity, 5000, p.ru));
}

TEST_F(DistanceTableTest, PellamStandardClampsAtStartAndTotalVoltage) {
    const struct {
        const char* name;
        const char* vt;
        int firstZero; // every entry from here on is 0
    } cases[] = {{"start voltage reached", "12000000", 9100},
                 {"total voltage below the start", "2000000", 0}};
    // With the defaults the start voltage of 2.740 V is reached near i = 8955, so 9100 is past it.
    // With a 2 V total below the start, r0 comes out negative and every r is clamped to it, so
    // every entry is 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlmValues p;
        p.vt = c.vt;
        build(plmSetFile(p, "1"), "test.plr", 1);
        for (int i = 0; i <= 16383; ++i) {
            ASSERT_TRUE(std::isfinite(table[i])) << i;
            ASSERT_GE(table[i], 0.0) << i;
            if (i >= c.firstZero) {
                ASSERT_EQ(table[i], 0.0) << i;
            }
        }
    }
}

// A raw file whose settings block carries a format code and a unit resistance in 0.01 ohm/m.
void writePellamRaw(const std::string& path, long centiOhmsPerMetre) {
    // 1024 zero bytes; bit j of value s sets byte 2 * (32 * s + j) + 1 to 0x40. So the code 3
    // (bits 0 and 1) marks bytes 1 and 3, and the unit resistance begins at byte 65; bit 31 is
    // never written.
    std::string bytes(1024, '\0');
    const long settings[2] = {3, centiOhmsPerMetre};
    for (int s = 0; s < 2; ++s) {
        for (int j = 0; j <= 30; ++j) {
            if (settings[s] & (1L << j)) {
                bytes[2 * (32 * s + j) + 1] = 0x40;
            }
        }
    }
    writeBytes(path, bytes);
}

TEST_F(DistanceTableTest, PellamUnitResistanceFromTheRawFile) {
    const struct {
        const char* name;
        const char* unit;
        long centiOhms;
        double ru;
        bool message;
    } cases[] = {
        {"metres", "m", 1250, 12.5, false},
        {"capital M counts as metres", "M", 1250, 12.5, false},
        {"feet", "ft", 1250, 12.5 / 3.280839895, false},
        {"not set at download", "m", 1700000, 17000.0, true},
    };
    const PlmValues p;
    // 1250 hundredths give 12.5 ohms per metre, divided by 3.280839895 feet per metre when the
    // unit is feet. 1700000 gives 17000, which is still used but also shows the error message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        writePellamRaw(dir.file("test.raw"), c.centiOhms);
        // Once the raw file is read, the table takes its unit resistance from it rather than from
        // the set file's 10.8.
        ASSERT_TRUE(raw.initDataFileName(dir.file("test.raw")));
        SetFileText f = plmSetFile(p, "3");
        f.set("settings", "Length unit for unit resistance", c.unit);
        build(f, "test.plr", 1);
        EXPECT_EQ(table[4000], plmInputRes(p, 4000, c.ru));
        if (c.message) {
            ASSERT_EQ(ui.messages().size(), 1u);
            EXPECT_EQ(ui.messages()[0], "Error - resistance not set when file was downloaded.");
        } else {
            EXPECT_TRUE(ui.messages().empty());
        }
    }
}

// Grando: calibrated total voltages for every fourth converter setting.
SetFileText grandoSetFile(const char* dacVT) {
    // For settings 128 to 132 only VT128 and VT132 are read: 1200000 and 1300000 give 12.0 and
    // 13.0 V, and setting 129 lies a quarter of the way, at 12.25 V.
    SetFileText f;
    f.set("settings", "DataCollector", "Grando");
    f.set("Channel2", "Unit resistance", "10.8");
    f.set("Channel2", "SelectCode", 2);
    f.set("Channel2", "KS2", 1002000);
    f.set("Channel2", "VFS2", -850);
    f.set("Channel2", "dacVT", dacVT);
    f.set("Channel2", "VT128", 1200000);
    f.set("Channel2", "VT130", 9999999); // never read: settings between are interpolated
    f.set("Channel2", "VT132", 1300000);
    f.set("Channel2", "RSRF", 150000);
    for (int i = 0; i < 16; ++i) {
        f.set("Channel2", "VS" + std::to_string(i), 12000 + (i % 3));
    }
    return f;
}

// The sixteen readings add 12000 each plus 0, 1, 2 repeating, 192015 in all. The distance is 150
// ohms over 10.8, times the change in the divider ratio from the start.
double grandoDistance(double vtot, int i) {
    double sum = 0;
    for (int k = 0; k < 16; ++k) {
        sum += 12000 + (k % 3);
    }
    const double ks = 1002000 / 1000000.0;
    const double vfs = -850 * 0.000001;
    const double vinit = (sum / 16 * 5 / 16383) / ks - vfs;
    double v = (5.0 / 16383) / ks * i - vfs;
    if (v >= vinit) {
        v = vinit;
    }
    if (v >= vtot) {
        v = vtot * 0.999;
    }
    return (vinit / (vtot - vinit) - v / (vtot - v)) * (150000 / 1000.0 / 10.8);
}

TEST_F(DistanceTableTest, GrandoTotalVoltageIsInterpolatedBetweenStoredSettings) {
    const struct {
        const char* dacVT;
        double vtot;
    } cases[] = {{"128", 12.0}, {"130", 12.5}, {"129", 12.25}, {"132", 13.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dacVT);
        build(grandoSetFile(c.dacVT), "test.grd", 2);
        ASSERT_EQ(table.size(), 16384u);
        EXPECT_EQ(highest, 16383);
        for (int i : {0, 5000, 11000, 16383}) {
            // EXPECT_DOUBLE_EQ allows a few units in the last place, unlike the exact comparisons
            // of the other kinds.
            EXPECT_DOUBLE_EQ(table[i], grandoDistance(c.vtot, i)) << i;
        }
    }
}

TEST_F(DistanceTableTest, TovinKindsLeaveTheArrayUntouched) {
    // A Tovin extension, in either case, builds nothing and raises no error, whatever calibration
    // the file holds.
    for (const char* name : {"test.tvp", "test.tv2", "test.TV2"}) {
        SCOPED_TRACE(name);
        primeSentinel();
        build(qn2SetFile(Qn2Values()), name, 1);
        expectUntouched();
    }
}

TEST_F(DistanceTableTest, ErrorsLeaveTheArrayUntouched) {
    const struct {
        const char* name;
        const char* file;
        long channel;
        std::function<void(SetFileText&)> change;
        long number;
        const char* source;
        const char* description; // empty: not compared
    } cases[] = {
        {"unknown kind", "test.xyz", 3, [](SetFileText&) {}, 3250, "Set File Object",
         "Cannot create lookup table for channel 3"},
        {"QN2 unit resistance 0", "test.qn2", 2,
         [](SetFileText& f) { f.set("Channel1", "Unit resistance", "0,0"); }, 3250,
         "Set File Object", "Cant analyze VOD settings for channel 1"},
        {"Grando unit resistance 0", "test.grd", 2,
         [](SetFileText& f) { f.set("Channel2", "Unit resistance", "0"); }, 3250, "Set File Object",
         "Cant analyze VOD settings for channel 2"},
        {"missing VF", "test.qn2", 1, [](SetFileText& f) { f.erase("Channel1", "VF"); }, 3242,
         "Set File Object", "Integer not found in Channel1VF"},
        {"missing VS15", "test.qn2", 1, [](SetFileText& f) { f.erase("Channel1", "VS15"); }, 3242,
         "Set File Object", "Integer not found in Channel1VS15"},
        {"missing KVS", "test.qn2", 1, [](SetFileText& f) { f.erase("Channel1", "KVS"); }, 3242,
         "Set File Object", "Integer not found in Channel1KVS"},
        {"missing unit resistance", "test.qn2", 1,
         [](SetFileText& f) { f.erase("Channel1", "Unit resistance"); }, 3242, "Set File Object",
         "String not found in Channel1Unit resistance"},
        {"Grando missing upper VT", "test.grd", 2,
         [](SetFileText& f) { f.erase("Channel2", "VT132"); }, 3242, "Set File Object",
         "Integer not found in Channel2VT132"},
        {"QN2 Kvt 0", "test.qn2", 1, [](SetFileText& f) { f.set("Channel1", "KVT", 0); }, 11,
         "Lookup Table", ""},
        {"QN2 Kvs 0", "test.qn2", 1, [](SetFileText& f) { f.set("Channel1", "KVS", 0); }, 11,
         "Lookup Table", ""},
        {"QN2 Rsrf equal to Rp", "test.qn2", 1,
         [](SetFileText& f) { f.set("Channel1", "RSRF", 1380); }, 11, "Lookup Table", ""},
        {"QN2 unit resistance too small", "test.qn2", 1,
         [](SetFileText& f) { f.set("Channel1", "Unit resistance", "1e-307"); }, 6, "Lookup Table",
         ""},
        {"Grando gain 0", "test.grd", 2, [](SetFileText& f) { f.set("Channel2", "KS2", 0); }, 11,
         "Lookup Table", ""},
        {"Pellam start and total voltage 0", "test.plr", 1,
         [](SetFileText& f) {
             f.set("Channel1", "VSFM", 0);
             for (int i = 0; i < 8; ++i) {
                 f.set("Channel1", "VS" + std::to_string(i), 0);
             }
             f.set("Channel1", "VT", "0");
         },
         6, "Lookup Table", ""},
        {"Pellam gain 0", "test.plr", 1, [](SetFileText& f) { f.set("Channel1", "VSKM", 0); }, 11,
         "Lookup Table", ""},
        {"Pellam input circuit at 0 V", "test.plr", 1,
         [](SetFileText& f) {
             f.set("settings", "DV", "2");
             f.set("Channel1", "VSFM", 0);
         },
         11, "Lookup Table", ""},
    };
    // 3250 comes with an unknown extension or a unit resistance of 0, even written "0,0", and
    // names the channel the calibration is read from. 3242 names the missing key as section and
    // key run together. For 11 and 6 the description is not compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.file;
        // The base file follows the extension; every other extension, .xyz included, starts from a
        // QN2 calibration.
        SetFileText f = file.find(".grd") != std::string::npos   ? grandoSetFile("130")
                        : file.find(".plr") != std::string::npos ? plmSetFile(PlmValues(), "1")
                                                                 : qn2SetFile(Qn2Values());
        c.change(f);
        primeSentinel();
        expectNumberedError([&] { build(f, c.file, c.channel); }, c.number, c.source,
                            c.description);
        expectUntouched();
    }
}

TEST_F(DistanceTableTest, ArithmeticFaultNamesDivisionByZero) {
    SetFileText f = qn2SetFile(Qn2Values());
    f.set("Channel1", "KVT", 0);
    try {
        build(f, "test.qn2", 1);
        FAIL() << "no error";
    } catch (const NumberedError& e) {
        // rfind from position 0 only tests whether the description begins with the text.
        EXPECT_EQ(e.description().rfind("Division by zero", 0), 0u) << e.description();
    }
}

} // namespace
