/*
 * Checks the generator of synthetic recorder data sets by reading its set and raw files back
 * through the set-file, raw-file and distance-table classes the analysis uses, and comparing the
 * results with the Qn2VodModel that produced them. OpenedSet bundles that read-back for one
 * written set. The Scenario list varies units, speed, pre-trigger share, probe and column, and the
 * round-trip and regression tests run over each scenario. Further tests cover noise statistics,
 * seeding, set-file key order and values, recording codes, calibration readings, injected spikes
 * and backward steps, ring-memory order, the sample reader, and the numbered errors for bad
 * parameters, replaced files and bad names.
 */
#include "core/testdata/Qn2TestData.h"
#include "core/testdata/Qn2VodModel.h"

#include "core/conversion/DistanceTable.h"
#include "core/rawdata/RawSampleReader.h"
#include "core/rawdata/RawDataOrder.h"
#include "core/rawdata/RawFileSettings.h"
#include "core/base/NumberedError.h"
#include "core/base/SetFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// A fixed download text keeps repeated writes of the same parameters identical, and the set-file
// test reads it back.
const char* const kDate = "02:15 PM on 03 Mar 2010";

// With zero noise every sample is the rounded exact value, so only quantisation separates the
// record from the model.
Qn2ModelParams quietParams() {
    Qn2ModelParams p;
    p.noiseLsb = 0;
    p.dateDownloaded = kDate;
    return p;
}

// Reads 16-bit little-endian words, so bytes 0x34 then 0x12 give 0x1234. The casts to unsigned
// char stop bytes above 0x7F from sign-extending, and an odd trailing byte is ignored.
std::vector<std::uint16_t> readWords(const std::string& path) {
    const std::string bytes = readBytes(path);
    std::vector<std::uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return words;
}

// The data set as the analysis program opens it: set file, raw-file settings, QN2 table.
struct OpenedSet {
    // The set file must be set up before DistanceTable reads it together with the raw-file
    // settings. makeDistanceTable then fills the table for channel 1 with one distance per sample
    // value and sets highest, which the tests expect to be 4095.
    explicit OpenedSet(const Qn2TestData::DataSetPaths& paths) {
        set.setUp(paths.setFile);
        raw.initDataFileName(paths.rawFile);
        DistanceTable lookup;
        lookup.setUp(set, raw);
        lookup.makeDistanceTable(1, table, highest);
        words = readWords(paths.rawFile);
    }
    SetFile set;
    RawFileSettings raw;
    std::vector<double> table;
    long highest = 0;
    std::vector<std::uint16_t> words;
};

// Largest change of the table between neighbouring values from lo to hi.
double largestStep(const std::vector<double>& table, int lo, int hi) {
    double step = 0;
    for (int j = std::max(lo, 0); j < std::min(hi, 4095); ++j) {
        step = std::max(step, std::abs(table[j] - table[j + 1]));
    }
    return step;
}

struct Fit {
    double slope = 0; // length units per second
    long points = 0;
    double spanSeconds = 0;
};

// Ordinary least squares with times in seconds: the slope is the sum of time-distance cross
// deviations over the sum of squared time deviations. It needs at least two different times, which
// the caller ensures by demanding 20 points.
Fit leastSquares(const std::vector<double>& tMs, const std::vector<double>& d) {
    const double n = static_cast<double>(tMs.size());
    double mt = 0, md = 0;
    for (std::size_t i = 0; i < tMs.size(); ++i) {
        mt += tMs[i] / 1000;
        md += d[i];
    }
    mt /= n;
    md /= n;
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < tMs.size(); ++i) {
        const double dt = tMs[i] / 1000 - mt;
        sxy += dt * (d[i] - md);
        sxx += dt * dt;
    }
    return {sxy / sxx, static_cast<long>(tMs.size()), (tMs.back() - tMs.front()) / 1000};
}

struct Scenario {
    const char* name;
    std::function<void(Qn2ModelParams&)> change;
    double minSpan = 0; // 12-bit steps between the whole probe and none of it
};

// The first scenario keeps the defaults; the spikes test below relies on those being 1 MHz with
// the trigger at word 262143.
const Scenario kScenarios[] = {
    {"booster and column at 1 MHz, 25 %", [](Qn2ModelParams&) {}, 3000},
    {"feet at 100 kHz, 75 %, long slow column",
     [](Qn2ModelParams& p) {
         p.metres = false;
         p.unitResistance = 3.29; // ohms per foot
         // The text must agree with the number, comma included, or the model refuses the
         // parameters, as the refusal case with 10.9 shows.
         p.unitResistanceText = "3,29";
         p.probeLength = 60;
         // The second value of each column pair is a segment's VOD, as the refusal case that sets
         // it to 0 shows.
         p.column = {{10, 13000}, {45, 16000}};
         p.sampleSpeedHz = 100000;
         p.preTriggerPercent = 75;
         p.startTimeMs = 40;
         p.atrig = 5;
     },
     3000},
    {"front before the trigger at 250 kHz, 100 %",
     [](Qn2ModelParams& p) {
         p.sampleSpeedHz = 250000;
         p.preTriggerPercent = 100;
         p.startTimeMs = -3;
         // ATRIG 1048575 is the last word index; 1048576 is refused further down.
         p.atrig = 1048575;
     },
     3000},
    {"short probe of low resistance: the supply limits the range",
     [](Qn2ModelParams& p) {
         // The supply limit in this scenario's name is why it asks for a span of only 400 steps
         // instead of 3000.
         p.probeLength = 0.6;
         p.column = {{0.6, 7000}};
         p.sampleSpeedHz = 500000;
         p.preTriggerPercent = 50;
     },
     400},
    {"column shorter than the probe, high-resistance probe",
     [](Qn2ModelParams& p) {
         p.unitResistance = 330;
         p.probeLength = 2;
         p.column = {{0.3, 4500}, {1.2, 3200}};
     },
     3000},
};

// Each test writes into its own temporary folder.
class Qn2TestDataTest : public ::testing::Test {
protected:
    TempDir dir;
};

// Every sample of a generated record, read back through the QN2 table, lies within one
// converter step of the model's distance at its time.
TEST_F(Qn2TestDataTest, RecordReadsBackAsTheModelsDistancesWithinOneStep) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        Qn2ModelParams p = quietParams();
        s.change(p);
        const Qn2VodModel model(p);
        // Replacement is allowed because every scenario writes the same name into the same folder;
        // without it the second write throws error 58.
        const auto paths = Qn2TestData::writeDataSet(p, dir.path(), "roundtrip", true);
        const OpenedSet opened(paths);
        ASSERT_EQ(opened.highest, 4095);
        ASSERT_EQ(opened.words.size(), 1048576u);
        const double eps = 1e-12 * p.probeLength;
        long mismatches = 0;
        for (long i = 0; i < 1048576; ++i) {
            // The table falls as the sample value rises, so the model's distance must lie between
            // the neighbours table[j + 1] and table[j - 1]. At j 4095 the lower bound is 0 and at
            // j 0 the upper bound is table[0], and eps absorbs floating-point rounding.
            const int j = opened.words[static_cast<std::size_t>(i)];
            const double d = model.distanceAt(model.timeOfWordMs(i));
            const double lo = j < 4095 ? opened.table[j + 1] : 0.0;
            const double hi = j > 0 ? opened.table[j - 1] : opened.table[0];
            if (d < lo - eps || d > hi + eps) {
                // Only the first four mismatches are reported, so a broken table does not flood
                // the log.
                if (++mismatches < 5) {
                    ADD_FAILURE() << "word " << i << " sample " << j << " table " << opened.table[j]
                                  << " model " << d;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        // The whole probe spans a good part of the 12-bit range.
        const double span = model.exactSampleValue(0) - model.exactSampleValue(p.probeLength);
        EXPECT_GT(span, s.minSpan);
    }
}

// Each segment's words, converted through the table, are fitted by a line whose slope must equal
// the segment's VOD. This runs once without noise and once with 0.7 steps of noise.
TEST_F(Qn2TestDataTest, RegressionOverASegmentGivesItsVod) {
    for (double noise : {0.0, 0.7}) {
        for (const Scenario& s : kScenarios) {
            SCOPED_TRACE(std::string(s.name) + ", noise " + std::to_string(noise));
            Qn2ModelParams p = quietParams();
            p.noiseLsb = noise;
            s.change(p);
            const Qn2VodModel model(p);
            const auto paths = Qn2TestData::writeDataSet(p, dir.path(), "slope", true);
            const OpenedSet opened(paths);
            for (const SegmentTruth& seg : model.segments()) {
                std::vector<double> t, d;
                for (long i = 0; i < 1048576; ++i) {
                    const double ms = model.timeOfWordMs(i);
                    if (ms >= seg.startTimeMs && ms <= seg.endTimeMs) {
                        t.push_back(ms);
                        d.push_back(opened.table[opened.words[static_cast<std::size_t>(i)]]);
                    }
                }
                ASSERT_GE(t.size(), 20u) << "segment too short for the sample speed";
                const Fit fit = leastSquares(t, d);
                // Sample values fall as distance grows, so the segment's end distance gives the
                // lower index. Widening by 8 values on each side keeps noise and rounding inside
                // the range whose largest step sets the tolerance.
                const int jLo = static_cast<int>(model.exactSampleValue(seg.endDistance)) - 8;
                const int jHi = static_cast<int>(model.exactSampleValue(seg.startDistance)) + 8;
                const double step = largestStep(opened.table, jLo, jHi);
                // Rounding error of at most half a step (bounded), plus the noise's
                // statistical share (six standard errors of the slope).
                const double quantisation = 3 * step / fit.spanSeconds;
                // For n evenly spread points over a span T the time variance is T²/12, so a
                // slope's standard error is sigma·sqrt(12/n)/T, where sigma is the noise times the
                // step. With no noise this term is 0.
                const double statistical =
                    6 * noise * step * std::sqrt(12.0 / fit.points) / fit.spanSeconds;
                EXPECT_NEAR(fit.slope, seg.vod, quantisation + statistical)
                    << "segment from " << seg.startDistance;
            }
        }
    }
}

// With 1.5 steps of noise each error must stay within 6 × 1.5 + 0.5 = 9.5, the mean error within
// 0.01 of 0, and the RMS near sqrt(2.25 + 1/12) ≈ 1.528.
TEST_F(Qn2TestDataTest, NoiseStaysWithinItsBoundAroundTheExactValue) {
    Qn2ModelParams p = quietParams();
    p.noiseLsb = 1.5;
    const Qn2VodModel model(p);
    const auto samples = model.samples();
    double sum = 0, sumSq = 0;
    long n = 0;
    for (long i = 0; i < 1048576; ++i) {
        const double exact = model.exactSampleValue(model.distanceAt(model.timeOfWordMs(i)));
        const double e = samples[static_cast<std::size_t>(i)] - exact;
        ASSERT_LE(std::abs(e), 6 * 1.5 + 0.5) << i;
        sum += e;
        sumSq += e * e;
        ++n;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    // Noise variance plus the rounding's 1/12.
    EXPECT_NEAR(std::sqrt(sumSq / n), std::sqrt(1.5 * 1.5 + 1.0 / 12), 0.01);
}

TEST_F(Qn2TestDataTest, SameSeedSameBytesOtherSeedOtherNoise) {
    Qn2ModelParams p = quietParams();
    p.noiseLsb = 0.8;
    p.seed = 7;
    const auto a = Qn2TestData::writeDataSet(p, dir.file("a"), "set");
    const auto b = Qn2TestData::writeDataSet(p, dir.file("b"), "set");
    p.seed = 8;
    const auto c = Qn2TestData::writeDataSet(p, dir.file("c"), "set");
    // EXPECT_TRUE on == keeps a failure from printing both two-megabyte file contents.
    EXPECT_TRUE(readBytes(a.rawFile) == readBytes(b.rawFile));
    EXPECT_EQ(readBytes(a.setFile), readBytes(b.setFile));
    const auto wa = readWords(a.rawFile);
    const auto wc = readWords(c.rawFile);
    long differing = 0;
    int largest = 0;
    for (std::size_t i = 0; i < wa.size(); ++i) {
        const int diff = std::abs(int(wa[i]) - int(wc[i]));
        differing += diff != 0;
        largest = std::max(largest, diff);
    }
    // More than 524288 words must differ, and none by more than two noise bounds of 6 × 0.8 plus
    // one rounding step, which is 10.6.
    EXPECT_GT(differing, 1048576 / 2);                     // the noise differs almost everywhere...
    EXPECT_LE(largest, 2 * 6 * 0.8 + 1);                   // ...and only by noise
    EXPECT_NE(readBytes(a.setFile), readBytes(c.setFile)); // calibration readings carry it too
}

// Key names of each section, in file order.
std::vector<std::string> keysOf(const std::string& text, const std::string& section) {
    std::vector<std::string> keys;
    bool inside = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        if (!line.empty() && line[0] == '[') {
            inside = line == "[" + section + "]";
        } else if (inside && line.find('=') != std::string::npos) {
            keys.push_back(line.substr(0, line.find('=')));
        }
    }
    return keys;
}

TEST_F(Qn2TestDataTest, SetFileHoldsTheStoredTestsKeysInOrder) {
    Qn2ModelParams p = quietParams();
    // A bare line feed in the comment comes back as CRLF when read through SetFile.
    p.comment = "first line\r\nsecond\nthird";
    const auto paths = Qn2TestData::writeDataSet(p, dir.path(), "keys");
    const std::string text = readBytes(paths.setFile);
    const std::vector<std::string> mainKeys = {"Length unit for unit resistance",
                                               "FileComment",
                                               "NumPtsDownloaded",
                                               "TriggeredChannelNr",
                                               "FirstPreTrigPtChannelNr",
                                               "DataCollector",
                                               "Quenlo",
                                               "ResistancesSet",
                                               "NrChannels2graph",
                                               "Errors",
                                               "NrChannels",
                                               "UNIBIP",
                                               "UniBipCode#",
                                               "RawFileCompressed",
                                               "Serial Number",
                                               "ATRIG",
                                               "CD",
                                               "CM",
                                               "CY",
                                               "TrigSel",
                                               "SDR",
                                               "BP",
                                               "TLRW",
                                               "TLPct",
                                               "SampleSpeedInHz",
                                               "PreTrigTimeCode#",
                                               "PreTriggerPts",
                                               "OFL",
                                               "ExtTrigCode",
                                               "Make",
                                               "Measurement"};
    std::vector<std::string> channelKeys = {"Unit resistance",
                                            "Date Downloaded",
                                            "ProbeOK",
                                            "VF",
                                            "VTF",
                                            "KVS",
                                            "KVT",
                                            "RP",
                                            "RSRF",
                                            "DAC",
                                            "DACLO",
                                            "ADCHi",
                                            "VSinit"};
    // The channel keys end with VT0 to VT15 followed by VS0 to VS15.
    for (const char* stem : {"VT", "VS"}) {
        for (int i = 0; i < 16; ++i) {
            channelKeys.push_back(stem + std::to_string(i));
        }
    }
    EXPECT_EQ(keysOf(text, "settings"), mainKeys);
    EXPECT_EQ(keysOf(text, "Channel1"), channelKeys);
    // The file must open with the section header and its CRLF, 12 characters in all.
    EXPECT_EQ(text.substr(0, 12), "[settings]\r\n");

    SetFile set;
    set.setUp(paths.setFile);
    EXPECT_EQ(set.comment(), "first line\r\nsecond\r\nthird");
    EXPECT_EQ(set.getMainStr("DataCollector"), "QuenloVOD");
    EXPECT_FALSE(set.isPellam());
    EXPECT_EQ(set.nrChannels(), 1);
    EXPECT_EQ(set.mainLongWithDefault("NumPtsDownloaded", 0), 1048576);
    EXPECT_EQ(set.getChannelStr(1, "Date Downloaded"), kDate);
    EXPECT_DOUBLE_EQ(set.getChannelDouble(1, "Unit resistance"), 10.8);
    const long dac = set.channelLong(1, "DAC");
    // DACLO and ADCHi are the DAC value's low and high bytes, so a DAC of 1000 gives 232 and 3.
    EXPECT_EQ(set.channelLong(1, "DACLO"), dac % 256);
    EXPECT_EQ(set.channelLong(1, "ADCHi"), dac / 256);
    // Different defaults on each side make a missing key fail the comparison instead of matching.
    EXPECT_EQ(set.mainLongWithDefault("TrigSel", -1), set.mainLongWithDefault("ExtTrigCode", -2));
    EXPECT_EQ(set.mainLongWithDefault("SDR", -1), set.mainLongWithDefault("OFL", -2));
}

// Each speed and share pair fixes the pre-trigger points and a settings byte of 0, 9, 18 or 27.
// 786432 is three quarters of 1048576, and the 50 % and 25 % cases are one less than a half and a
// quarter. The break edge, set only in the 50 % case, adds 128 to the byte and makes make() -1.
TEST_F(Qn2TestDataTest, RecordingSettingsFollowTheRecordersCodes) {
    const struct {
        long speed;
        int percent;
        long preTriggerPts;
        int byte;
    } cases[] = {{100000, 100, 1048576, 0},
                 {250000, 75, 786432, 9},
                 {500000, 50, 524287, 18},
                 {1000000, 25, 262143, 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        Qn2ModelParams p = quietParams();
        p.sampleSpeedHz = c.speed;
        p.preTriggerPercent = c.percent;
        p.breakEdge = c.percent == 50;
        const Qn2VodModel model(p);
        EXPECT_EQ(model.recorder().preTriggerPts(), c.preTriggerPts);
        EXPECT_EQ(model.recorder().hardwareSettingsByte(), c.byte + (p.breakEdge ? 128 : 0));
        EXPECT_EQ(model.recorder().make(), p.breakEdge ? -1 : 0);
        // The trigger word lies at time 0.
        EXPECT_EQ(model.timeOfWordMs(c.preTriggerPts), 0.0);
        const auto entries = Qn2TestData::setFileEntries(p, model.recorder());
        // Returns absent for a missing key, a text that no expected number can equal.
        const auto value = [&](const std::string& key) {
            for (const auto& e : entries) {
                if (e.key == key) {
                    return e.value;
                }
            }
            return std::string("absent");
        };
        EXPECT_EQ(value("PreTriggerPts"), std::to_string(c.preTriggerPts));
        EXPECT_EQ(value("PreTrigTimeCode#"), std::to_string(c.percent));
        EXPECT_EQ(value("SampleSpeedInHz"), std::to_string(c.speed));
    }
}

TEST_F(Qn2TestDataTest, CalibrationIsConsistentWithTheRecord) {
    Qn2ModelParams p = quietParams();
    p.noiseLsb = 0.7;
    const Qn2VodModel model(p);
    const Qn2RecorderValues& r = model.recorder();
    double meanVS = 0, meanVT = 0;
    for (int i = 0; i < 16; ++i) {
        meanVS += r.vs[static_cast<std::size_t>(i)] / 16.0;
        meanVT += r.vt[static_cast<std::size_t>(i)] / 16.0;
    }
    // The supply reading back through the calibration is the DAC's voltage.
    const double supply = 24.0 * r.dac / 4095;
    EXPECT_NEAR((meanVT * 5 / 16383 - r.vtf * 1e-6) / (r.kvt * 1e-6), supply, 0.005);
    EXPECT_EQ(r.init, std::lround(meanVS * 5000 / 16383));
    // Before the front the record sits at the start reading that the VS readings give.
    const auto samples = model.samples();
    double before = 0;
    // At the default 25 % share the trigger word is 262143, so the first 200000 words lie before
    // it. Their mean must equal the mean VS reading moved from the 16383 scale to the 4095 scale.
    const long n = 200000;
    for (long i = 0; i < n; ++i) {
        before += samples[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(before / n, meanVS * 4095 / 16383, 0.02);
    EXPECT_NEAR(meanVS * 4095 / 16383, p.circuit.startReadingTarget, 5);
    // The table from these readings shows the whole probe, and not much more.
    EXPECT_GE(model.largestTableDistance(), p.probeLength);
    EXPECT_LT(model.largestTableDistance(), p.probeLength * 1.001);
}

TEST_F(Qn2TestDataTest, SpikesAndBackwardStepsAppearWhereAsked) {
    Qn2ModelParams p = quietParams();
    // Each spike sets one word to a value: here word 300000 to 4095 and the trigger word 262143 to
    // 0.
    p.spikes = {{300000, 4095}, {262143, 0}};
    // From the checks, a backward step is a time in ms, a distance lost and a duration. The step
    // at 1.5 ms has recovered by 1.65 ms, while the one at 1.9 ms with duration 0 lasts, leaving
    // the reading 0.2 short of the probe length at 5 ms.
    p.backwardSteps = {{1.5, 0.4, 0.1}, {1.9, 0.2, 0}};
    const Qn2VodModel model(p);
    const auto paths = Qn2TestData::writeDataSet(p, dir.path(), "faults");
    const OpenedSet opened(paths);
    EXPECT_EQ(opened.words[300000], 4095);
    EXPECT_EQ(opened.words[262143], 0);
    const auto tableAt = [&](double ms) {
        // At 1 MHz a millisecond is 1000 words after the trigger, so 1.55 ms is word 263693.
        const long i = 262143 + std::lround(ms * 1000); // 1 MHz
        return opened.table[opened.words[static_cast<std::size_t>(i)]];
    };
    // The tolerance is the table's largest step over all sample values.
    const double step = largestStep(opened.table, 0, 4095);
    EXPECT_NEAR(tableAt(1.55), model.frontDistanceAt(1.55) - 0.4, step);
    EXPECT_NEAR(tableAt(1.65), model.frontDistanceAt(1.65), step); // recovered
    EXPECT_NEAR(tableAt(5.0), p.probeLength - 0.2, step);          // for good
    EXPECT_NEAR(model.distanceAt(5.0), p.probeLength - 0.2, 1e-12);
}

// randomSpikes(count, seed) must repeat exactly with the same seed, use distinct words, and start
// at another word with another seed.
TEST_F(Qn2TestDataTest, RandomSpikesAreReproducibleAndDistinct) {
    const auto a = Qn2TestData::randomSpikes(50, 3);
    EXPECT_EQ(a.size(), 50u);
    const auto b = Qn2TestData::randomSpikes(50, 3);
    const auto c = Qn2TestData::randomSpikes(50, 4);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].wordIndex, b[i].wordIndex);
        EXPECT_EQ(a[i].sampleValue, b[i].sampleValue);
        for (std::size_t k = 0; k < i; ++k) {
            EXPECT_NE(a[i].wordIndex, a[k].wordIndex);
        }
    }
    EXPECT_NE(a[0].wordIndex, c[0].wordIndex);
}

TEST_F(Qn2TestDataTest, RingMemoryGivesTheFileBackInRawDataOrder) {
    Qn2ModelParams p = quietParams();
    p.noiseLsb = 0.5;
    p.atrig = 100;
    const Qn2VodModel model(p);
    const auto ring = model.ringWords();
    for (std::uint16_t w : ring) {
        // Mask 0xC003 covers bits 0, 1, 14 and 15, so each ring word holds its sample shifted left
        // by two.
        ASSERT_EQ(w & 0xC003, 0); // sample in bits 2..13 only
    }
    // ringToFile must both reorder the ring from ATRIG and drop that shift to give samples() back
    // exactly.
    EXPECT_EQ(RawDataOrder::ringToFile(ring, p.atrig, model.recorder().preTriggerPts()),
              model.samples());
}

TEST_F(Qn2TestDataTest, TheSampleReaderReadsTheGeneratedFile) {
    Qn2ModelParams p = quietParams();
    p.noiseLsb = 0.5;
    const auto paths = Qn2TestData::writeDataSet(p, dir.path(), "reader");
    SetFile set;
    set.setUp(paths.setFile);
    RawFileSettings raw;
    RawSampleReader reader;
    ASSERT_TRUE(reader.initMapFileAndRead(set, paths.rawFile, 1, raw, true));
    EXPECT_EQ(reader.wordCount(), 1048576);
    const auto words = readWords(paths.rawFile);
    // getNthIntMthChannelPlm counts words from 1, so word n is words[n - 1]; the chosen values
    // span the start, the trigger region and the last word.
    for (long n : {2L, 1000L, 262144L, 263200L, 1048576L}) {
        EXPECT_EQ(reader.getNthIntMthChannelPlm(n, 1), words[static_cast<std::size_t>(n - 1)]);
    }
    bool found = true;
    double perMetre = -1;
    // found is preset to true so that only the call can clear it.
    raw.plmUnitResPerMetre(found, perMetre);
    EXPECT_FALSE(found); // a QN2 file carries no settings block
}

TEST_F(Qn2TestDataTest, InvalidParametersAreRefused) {
    // Each case breaks one parameter, and the model's constructor must throw NumberedError 5 from
    // Test Data Model; minSpan is not used here.
    const Scenario cases[] = {
        {"unit resistance 0", [](Qn2ModelParams& p) { p.unitResistance = 0; }},
        {"probe length not finite", [](Qn2ModelParams& p) { p.probeLength = NAN; }},
        {"segment VOD 0",
         [](Qn2ModelParams& p) {
             p.column = {{1, 0}};
         }},
        {"sample speed", [](Qn2ModelParams& p) { p.sampleSpeedHz = 300000; }},
        {"pre-trigger share", [](Qn2ModelParams& p) { p.preTriggerPercent = 30; }},
        {"ATRIG", [](Qn2ModelParams& p) { p.atrig = 1048576; }},
        {"negative noise", [](Qn2ModelParams& p) { p.noiseLsb = -1; }},
        {"spike value",
         [](Qn2ModelParams& p) {
             // 4096 lies just above the 12-bit range, and 1048576 just past the last word.
             p.spikes = {{5, 4096}};
         }},
        {"spike word",
         [](Qn2ModelParams& p) {
             p.spikes = {{1048576, 5}};
         }},
        {"RSRF not above RP", [](Qn2ModelParams& p) { p.circuit.rsrf = p.circuit.rp; }},
        {"VF beyond its page field", [](Qn2ModelParams& p) { p.circuit.vf = 10000; }},
        {"serial number", [](Qn2ModelParams& p) { p.circuit.serialNumber = 1000000; }},
        {"unit resistance text says otherwise",
         [](Qn2ModelParams& p) { p.unitResistanceText = "10.9"; }},
        {"start reading beyond range",
         [](Qn2ModelParams& p) {
             // Unit resistance 1000 with the DAC at 4095 pushes the start reading beyond the
             // converter's range.
             p.unitResistance = 1000;
             p.circuit.dac = 4095;
         }},
    };
    for (const Scenario& c : cases) {
        SCOPED_TRACE(c.name);
        Qn2ModelParams p = quietParams();
        c.change(p);
        try {
            Qn2VodModel model(p);
            // Reaching this line means the constructor accepted the parameters; any other
            // exception type fails the test as uncaught.
            ADD_FAILURE() << "accepted";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), 5);
            EXPECT_EQ(e.source(), "Test Data Model");
        }
    }
}

TEST_F(Qn2TestDataTest, WritingRefusesToReplaceUnlessAskedAndChecksTheName) {
    const Qn2ModelParams p = quietParams();
    // makeTestData builds the data once, and this overload of writeDataSet writes it, naming the
    // files after the given name with .qn2 and .raw.
    const auto data = Qn2TestData::makeTestData(p);
    const auto paths = Qn2TestData::writeDataSet(data, dir.path(), "once");
    EXPECT_EQ(paths.setFile, dir.file("once.qn2"));
    EXPECT_EQ(paths.rawFile, dir.file("once.raw"));
    // A graph key that a replaced data set must not keep.
    writeBytes(paths.setFile, readBytes(paths.setFile) + "[Event1]\r\nStale=1\r\n");
    try {
        Qn2TestData::writeDataSet(data, dir.path(), "once");
        ADD_FAILURE() << "replaced without being asked";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 58);
    }
    Qn2TestData::writeDataSet(data, dir.path(), "once", true);
    EXPECT_EQ(readBytes(paths.setFile).find("Stale"), std::string::npos);
    // Empty names and names with a dot, path parts or spaces are refused with error 5.
    for (const char* name : {"", "a.b", "../up", "with space"}) {
        SCOPED_TRACE(name);
        try {
            Qn2TestData::writeDataSet(data, dir.path(), name);
            ADD_FAILURE() << "accepted";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
}

TEST_F(Qn2TestDataTest, TextsOfTheSetFile) {
    // shortestNumberText gives the shortest text that reads back as the same double, so 0.1 + 0.2
    // needs 17 significant digits.
    EXPECT_EQ(Qn2TestData::shortestNumberText(10.8), "10.8");
    EXPECT_EQ(Qn2TestData::shortestNumberText(3.29), "3.29");
    EXPECT_EQ(Qn2TestData::shortestNumberText(0.1 + 0.2), "0.30000000000000004");
    // Shape "02:15 PM on 03 Mar 2010": d a digit, A a capital, a a small letter.
    const std::string shape = "dd:dd AM on dd Aaa dddd";
    // The times are the start of the epoch, a fixed moment and the current time. Each result is
    // checked against the shape character by character and for an hour from 1 to 12.
    for (std::time_t when : {std::time_t(0), std::time_t(1267625700), std::time(nullptr)}) {
        const std::string date = Qn2TestData::dateDownloadedText(when);
        SCOPED_TRACE(date);
        ASSERT_EQ(date.size(), shape.size());
        for (std::size_t i = 0; i < shape.size(); ++i) {
            const unsigned char ch = static_cast<unsigned char>(date[i]);
            const bool fits = shape[i] == 'd'   ? std::isdigit(ch) != 0
                              : shape[i] == 'A' ? std::isupper(ch) != 0
                              : shape[i] == 'a' ? std::islower(ch) != 0
                                                : date[i] == shape[i];
            EXPECT_TRUE(fits || (i == 6 && date[i] == 'P')) << i;
        }
        const int hour = std::stoi(date.substr(0, 2));
        EXPECT_TRUE(hour >= 1 && hour <= 12);
    }
}

} // namespace
