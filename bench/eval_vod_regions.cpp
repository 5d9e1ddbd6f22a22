// Evaluation of the automatic VOD regions on traces of the physical model: seeded traces per
// case, each written as a data set, opened and searched over its whole recording as
// `qn2 regions` does. Prints one row per case and the totals against the targets:
//   regions    share of traces with the right number of regions (≥ 95 %)
//   breaks     share of breakpoints within 2 cm (0.0656 ft) of the truth, or within 3 samples'
//              travel if that is larger (traces with the right count)
//   vod        share of regions of at least 0.5 m (1.64 ft) within 0.5 % of the true VOD
//   vod (3σ)   the same over the regions where 0.5 % is at least three standard errors of the
//              best possible estimate (converter noise and steps over the region's samples):
//              short fast regions at high noise cannot be known to 0.5 % by any estimator
//   cover      share of those regions whose 95 % interval holds the true VOD (90-98 %)
//   verdict    share of traces judged as labelled (every trace is labelled: 100 %)
// Usage: eval_vod_regions [--traces N] [--first I] [--case SUBSTRING] [--memory] [--verbose]
//                         [--dump FOLDER]
//   --first I      start at trace I of each case (seed 1000 × (case + 1) + I), to rerun a few
//   --memory       the data set's files held in memory (the same opening, no disk): faster
//   --verbose      each trace that misses: its seed, the true and the found regions
//   --dump FOLDER  each trace that misses: its samples over the detonation as SEED.csv
//                  (time ms, distance), for a fixture
#include "core/analysis/GraphVodAnalysis.h"
#include "core/base/IniFile.h"
#include "core/base/MemoryFiles.h"
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"
#include "core/testdata/Qn2TestData.h"
#include "core/testdata/Qn2VodModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Case {
    const char* name;
    long speedHz;
    bool metres;
    double noiseLo, noiseHi; // converter steps
    int regionsLo, regionsHi;
    int spikes;        // spikes inside the detonation
    int backwardSteps; // small backward steps inside the detonation
    // Label the trace must carry: 0 any (from its VODs), 1 decaying, 2 failed.
    int forced;
};

const Case kCases[] = {
    {"1 MHz m, clean, 1 region", 1000000, true, 0, 0, 1, 1, 0, 0, 0},
    {"1 MHz m, 1 LSB, 2 regions", 1000000, true, 1, 1, 2, 2, 0, 0, 0},
    {"500 kHz m, 2 LSB, 3 regions", 500000, true, 2, 2, 3, 3, 0, 0, 0},
    {"250 kHz ft, 1 LSB, 2 regions", 250000, false, 1, 1, 2, 2, 0, 0, 0},
    {"100 kHz m, 0.5 LSB, 1-2 regions", 100000, true, 0.5, 0.5, 1, 2, 0, 0, 0},
    {"1 MHz m, 3 LSB, 4 regions", 1000000, true, 3, 3, 4, 4, 0, 0, 0},
    {"100 kHz ft, 3 LSB, 1-3 regions", 100000, false, 3, 3, 1, 3, 0, 0, 0},
    {"1 MHz ft, 2 LSB, spikes", 1000000, false, 2, 2, 1, 3, 5, 0, 0},
    {"500 kHz m, 1 LSB, backward steps", 500000, true, 1, 1, 1, 3, 0, 2, 0},
    {"250 kHz m, 0-3 LSB, spikes and steps", 250000, true, 0, 3, 1, 4, 3, 2, 0},
    {"1 MHz m, 0-3 LSB, decaying", 1000000, true, 0, 3, 2, 4, 0, 0, 1},
    {"500 kHz ft, 0-3 LSB, failed", 500000, false, 0, 3, 1, 3, 1, 0, 2},
    {"100 kHz-1 MHz m/ft, mixed", 0, true, 0, 3, 1, 4, 2, 1, 0},
};

struct Tally {
    long traces = 0, countRight = 0;
    long breaks = 0, breaksOk = 0;
    long vods = 0, vodsOk = 0, covered = 0;
    long feasible = 0, feasibleOk = 0; // regions where 0.5 % is at least 3 ideal standard errors
    // Misses of the best possible estimator over those regions, on average: Σ P(|error| > 0.5 %)
    // for an unbiased estimate with the ideal standard error.
    double idealMisses = 0;
    long verdicts = 0, verdictsOk = 0;
    double worstVod = 0;   // relative error
    double worstBreak = 0; // in tolerances
    void add(const Tally& o) {
        traces += o.traces;
        countRight += o.countRight;
        breaks += o.breaks;
        breaksOk += o.breaksOk;
        vods += o.vods;
        vodsOk += o.vodsOk;
        covered += o.covered;
        feasible += o.feasible;
        feasibleOk += o.feasibleOk;
        idealMisses += o.idealMisses;
        verdicts += o.verdicts;
        verdictsOk += o.verdictsOk;
        worstVod = std::max(worstVod, o.worstVod);
        worstBreak = std::max(worstBreak, o.worstBreak);
    }
};

double share(long a, long b) {
    return b > 0 ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 100.0;
}

const long kSpeeds[] = {100000, 250000, 500000, 1000000};

// VODs of k regions in 2000-8000 m/s, any two at least 10 % apart, in the given order rule.
std::vector<double> drawVods(std::mt19937& rng, int k, int forced) {
    std::uniform_real_distribution<double> u(2000, 8000);
    for (;;) {
        std::vector<double> v(static_cast<std::size_t>(k));
        for (double& x : v) {
            x = u(rng);
        }
        if (forced == 1) {
            std::sort(v.rbegin(), v.rend());
        }
        bool apart = true;
        for (std::size_t i = 0; i < v.size(); ++i) {
            for (std::size_t j = i + 1; j < v.size(); ++j) {
                apart = apart && std::max(v[i], v[j]) / std::min(v[i], v[j]) >= 1.1;
            }
        }
        if (apart) {
            return v;
        }
    }
}

struct Trace {
    Qn2ModelParams params;
    int label = 0; // VodRegions::ShotVerdict as int
};

Trace makeTrace(const Case& c, int index, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Trace tr;
    Qn2ModelParams& p = tr.params;
    p.seed = seed;
    p.sampleSpeedHz = c.speedHz ? c.speedHz : kSpeeds[rng() % 4];
    p.metres = c.speedHz ? c.metres : (rng() % 2 == 0);
    p.noiseLsb = std::uniform_real_distribution<double>(c.noiseLo, c.noiseHi)(rng);
    const double unit = p.metres ? 1.0 : 3.280839895; // length units per metre
    p.unitResistance = p.metres ? 10.8 : 10.8 / unit;
    const int k = c.regionsLo +
                  static_cast<int>(rng() % static_cast<unsigned>(c.regionsHi - c.regionsLo + 1));
    const std::vector<double> vods = drawVods(rng, k, c.forced);
    const double minLength = 0.5;
    const double column = std::uniform_real_distribution<double>(std::max(3.0, k * 1.0), 8.0)(rng);
    // Lengths: at least minLength each, the rest shared at random.
    std::vector<double> cut(static_cast<std::size_t>(k - 1));
    for (double& x : cut) {
        x = std::uniform_real_distribution<double>(0, column - k * minLength)(rng);
    }
    std::sort(cut.begin(), cut.end());
    p.column.clear();
    double prev = 0;
    for (int i = 0; i < k; ++i) {
        const double end = i + 1 < k ? cut[static_cast<std::size_t>(i)] : column - k * minLength;
        p.column.push_back(
            {(end - prev + minLength) * unit, vods[static_cast<std::size_t>(i)] * unit});
        prev = end;
    }
    const bool failed = c.forced == 2;
    p.probeLength =
        (failed ? column + std::uniform_real_distribution<double>(0.5, 2.0)(rng) : column) * unit;
    p.startTimeMs = std::uniform_real_distribution<double>(0.2, 1.5)(rng);
    p.atrig = static_cast<long>(rng() % 1048576);
    p.preTriggerPercent = 25;
    const double runMs = [&] {
        double ms = 0;
        for (const auto& s : p.column) {
            ms += s.length / s.vod * 1000;
        }
        return ms;
    }();
    // Spikes and steps inside the detonation, where they can do harm.
    const Qn2VodModel probe(p);
    const auto wordAt = [&](double ms) {
        long lo = 0, hi = Qn2VodModel::Words - 1;
        while (lo < hi) {
            const long mid = (lo + hi) / 2;
            if (probe.timeOfWordMs(mid) < ms) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo;
    };
    std::uniform_real_distribution<double> during(p.startTimeMs + 0.02 * runMs,
                                                  p.startTimeMs + 0.98 * runMs);
    for (int s = 0; s < c.spikes; ++s) {
        p.spikes.push_back({wordAt(during(rng)), static_cast<int>(rng() % 4096)});
    }
    for (int s = 0; s < c.backwardSteps; ++s) {
        BackwardStep b;
        b.timeMs = during(rng);
        b.length = std::uniform_real_distribution<double>(0.002, 0.010)(rng) * unit;
        b.durationMs =
            rng() % 2 == 0 ? 0 : std::uniform_real_distribution<double>(0.003, 0.03)(rng);
        p.backwardSteps.push_back(b);
    }
    // Label: failed when the column stops short of the probe's end; decaying when the last
    // VOD lies below the peak; else steady.
    if (failed) {
        tr.label = static_cast<int>(VodRegions::ShotVerdict::Failed);
    } else if (vods.back() < *std::max_element(vods.begin(), vods.end())) {
        tr.label = static_cast<int>(VodRegions::ShotVerdict::DecayingDetonation);
    } else {
        tr.label = static_cast<int>(VodRegions::ShotVerdict::SteadyDetonation);
    }
    (void)index;
    return tr;
}

struct Run {
    int traces = 100;
    int first = 0;
    bool memory = false;
    MemoryFiles* files = nullptr; // the memory folder's, with --memory
    bool verbose = false;
    std::string dump;
};

// The trace's files: on disk as a stored test, or in the mounted memory folder.
std::string writeTrace(const Qn2ModelParams& params, const std::string& folder,
                       MemoryFiles* memory) {
    if (!memory) {
        return Qn2TestData::writeDataSet(params, folder, "eval", true).setFile;
    }
    const Qn2TestData::Generated g = Qn2TestData::makeTestData(params);
    memory->clear();
    const std::string set = folder + "eval.qn2";
    for (const auto& e : g.setFile) {
        IniFile::writeValue(set, e.section, e.key, e.value);
    }
    memory->open(folder + "eval.raw") = Qn2TestData::rawFileBytes(g.samples);
    return set;
}

void dumpSamples(const std::string& path, const GraphVodAnalysis::Samples& s, double fromMs,
                 double toMs) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
    }
    for (std::size_t i = 0; i < s.timeMs.size(); ++i) {
        if (s.timeMs[i] >= fromMs && s.timeMs[i] <= toMs) {
            std::fprintf(f, "%.17g,%.17g\n", s.timeMs[i], s.distance[i]);
        }
    }
    std::fclose(f);
}

Tally runCase(const Case& c, int caseIndex, const Run& run, const std::string& folder) {
    Tally t;
    const bool verbose = run.verbose;
    for (int i = run.first; i < run.first + run.traces; ++i) {
        const std::uint32_t seed = static_cast<std::uint32_t>(1000 * (caseIndex + 1) + i);
        const Trace tr = makeTrace(c, i, seed);
        const Qn2VodModel model(tr.params);
        const std::string setFile = writeTrace(tr.params, folder, run.files);
        if (!DataSetRegistry::openDataSet(setFile, true)) {
            std::fprintf(stderr, "cannot open %s\n", setFile.c_str());
            std::exit(1);
        }
        DataSet& ds = *DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
        // As GraphVodAnalysis::findRegions, with the samples kept for a dump.
        const GraphVodAnalysis::Samples samples = GraphVodAnalysis::readSamples(
            ds, 1, ds.timeOfLocation(1), ds.timeOfLocation(ds.pointsPerChannel() - 1));
        const VodRegions::Result r =
            VodRegions::findRegions(samples.timeMs.data(), samples.distance.data(),
                                    samples.timeMs.size(), GraphVodAnalysis::regionOptions(ds, 1));
        const double dtMs = ds.pointInterval();
        DataSetRegistry::closeAllDataSets();

        const std::vector<SegmentTruth> truth = model.segments();
        const double unit = tr.params.metres ? 1.0 : 3.280839895;
        ++t.traces;
        const bool countRight = r.regions.size() == truth.size();
        t.countRight += countRight ? 1 : 0;
        ++t.verdicts;
        const bool verdictOk = static_cast<int>(r.verdict.kind) == tr.label;
        t.verdictsOk += verdictOk ? 1 : 0;
        std::string notes;
        if (countRight) {
            for (std::size_t k = 0; k + 1 < truth.size(); ++k) {
                const double trueMs = truth[k].endTimeMs;
                const double foundMs = r.breakpointsMs[k];
                const double off =
                    std::fabs(model.frontDistanceAt(foundMs) - model.frontDistanceAt(trueMs));
                const double travel = 3 * dtMs * std::max(truth[k].vod, truth[k + 1].vod) / 1000;
                const double tolerance = std::max(0.02 * unit, travel);
                ++t.breaks;
                t.breaksOk += off <= tolerance ? 1 : 0;
                t.worstBreak = std::max(t.worstBreak, off / tolerance);
                if (off > tolerance) {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, " BREAK%zu off %.4f (tolerance %.4f)", k, off,
                                  tolerance);
                    notes += buf;
                }
            }
            for (std::size_t k = 0; k < truth.size(); ++k) {
                if (truth[k].endDistance - truth[k].startDistance < 0.5 * unit) {
                    continue;
                }
                const auto& s = r.regions[k].stats;
                const double rel = std::fabs(s.vod - truth[k].vod) / truth[k].vod;
                ++t.vods;
                t.vodsOk += rel <= 0.005 ? 1 : 0;
                t.covered += s.vodLow <= truth[k].vod && truth[k].vod <= s.vodHigh ? 1 : 0;
                t.worstVod = std::max(t.worstVod, rel);
                // The best any estimator can do: converter noise and quantisation through the
                // table at the region's middle, over the region's samples.
                const double mid = (truth[k].startDistance + truth[k].endDistance) / 2;
                const double lsb = 0.001 * unit /
                                   std::fabs(model.exactSampleValue(mid + 0.001 * unit) -
                                             model.exactSampleValue(mid));
                const double sigma =
                    lsb * std::sqrt(tr.params.noiseLsb * tr.params.noiseLsb + 1.0 / 12);
                const double count = (truth[k].endTimeMs - truth[k].startTimeMs) / dtMs;
                const double stt = count * count * count * dtMs * dtMs / 12;
                const double ideal = sigma / std::sqrt(stt) * 1000 / truth[k].vod;
                if (3 * ideal <= 0.005) {
                    ++t.feasible;
                    t.feasibleOk += rel <= 0.005 ? 1 : 0;
                    t.idealMisses += std::erfc(0.005 / ideal / std::sqrt(2.0));
                }
                if (rel > 0.005) {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, " vod%zu off %.3f %% (ideal SE %.3f %%%s)", k,
                                  rel * 100, ideal * 100, 3 * ideal <= 0.005 ? ", FEASIBLE" : "");
                    notes += buf;
                }
            }
        }
        const bool missed = !countRight || !verdictOk || !notes.empty();
        if (missed && !run.dump.empty()) {
            const double span = truth.back().endTimeMs - truth.front().startTimeMs;
            dumpSamples(run.dump + "/" + std::to_string(seed) + ".csv", samples,
                        truth.front().startTimeMs - 0.1 * span,
                        truth.back().endTimeMs + 0.1 * span);
        }
        if (verbose && missed) {
            std::printf("  seed %u (trace %d): %zu of %zu regions, verdict %s (label %s)%s\n", seed,
                        i, r.regions.size(), truth.size(), VodRegions::verdictText(r.verdict.kind),
                        VodRegions::verdictText(static_cast<VodRegions::ShotVerdict>(tr.label)),
                        notes.c_str());
            std::printf("    %ld Hz, %s, noise %.2f LSB, found noise %.5f, spikes %ld\n",
                        tr.params.sampleSpeedHz, tr.params.metres ? "m" : "ft", tr.params.noiseLsb,
                        r.noise, r.spikes);
            for (const auto& b : tr.params.backwardSteps) {
                std::printf("    backward step at %.4f ms, %.4f for %.4f ms\n", b.timeMs, b.length,
                            b.durationMs);
            }
            for (const auto& s : truth) {
                std::printf("    true  %.4f-%.4f ms %.3f-%.3f %.0f\n", s.startTimeMs, s.endTimeMs,
                            s.startDistance, s.endDistance, s.vod);
            }
            for (const auto& g : r.regions) {
                std::printf("    found %.4f-%.4f ms %.3f-%.3f %.1f [%.1f, %.1f] steps %d\n",
                            g.startMs, g.endMs, g.startDistance, g.endDistance, g.stats.vod,
                            g.stats.vodLow, g.stats.vodHigh, g.backwardSteps);
            }
            std::printf("    end %s, %s\n", VodRegions::endKindText(r.detonation.end),
                        r.verdict.reason.c_str());
        }
    }
    return t;
}

void printRow(const char* name, const Tally& t) {
    std::printf("| %-38s | %6ld | %6.1f %% | %6.1f %% | %6.1f %% | %6.1f %% | %6.1f %% | %6.1f %% "
                "| %7.3f %% |\n",
                name, t.traces, share(t.countRight, t.traces), share(t.breaksOk, t.breaks),
                share(t.vodsOk, t.vods), share(t.feasibleOk, t.feasible), share(t.covered, t.vods),
                share(t.verdictsOk, t.verdicts), t.worstVod * 100);
}

} // namespace

int main(int argc, char** argv) {
    Run run;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--traces") && i + 1 < argc) {
            run.traces = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--first") && i + 1 < argc) {
            run.first = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--case") && i + 1 < argc) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--verbose")) {
            run.verbose = true;
        } else if (!std::strcmp(argv[i], "--memory")) {
            run.memory = true;
        } else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc) {
            run.dump = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--traces N] [--first I] [--case SUBSTRING] [--memory] "
                         "[--verbose] [--dump FOLDER]\n",
                         argv[0]);
            return 2;
        }
    }
    const std::filesystem::path folder =
        run.memory ? std::filesystem::path("/qn2-eval-memory/")
                   : std::filesystem::temp_directory_path() /
                         ("qn2_eval_regions_" + std::to_string(::getpid()));
    if (run.memory) {
        run.files = &MemoryFiles::installMounted(folder.string());
    } else {
        std::filesystem::create_directories(folder);
    }
    if (!run.dump.empty()) {
        std::filesystem::create_directories(run.dump);
    }
    const auto start = std::chrono::steady_clock::now();
    std::printf("| %-38s | %6s | %8s | %8s | %8s | %8s | %8s | %8s | %9s |\n", "case", "traces",
                "regions", "breaks", "vod", "vod (3σ)", "cover", "verdict", "worst vod");
    std::printf("|%s|--------|----------|----------|----------|----------|----------|----------|--"
                "---------|\n",
                std::string(40, '-').c_str());
    Tally all;
    int index = 0;
    for (const Case& c : kCases) {
        if (only.empty() || std::string(c.name).find(only) != std::string::npos) {
            const Tally t = runCase(c, index, run, folder.string());
            printRow(c.name, t);
            std::fflush(stdout);
            all.add(t);
        }
        ++index;
    }
    printRow("all", all);
    std::printf("feasible regions %ld: missed %ld; the best possible estimator would miss %.2f of "
                "them on average\n",
                all.feasible, all.feasible - all.feasibleOk, all.idealMisses);
    std::printf("targets: regions >= 95 %%, breaks and vod (3σ): every one (100 %%), cover 90-98 "
                "%%, verdict 100 %%\n");
    const bool met = share(all.countRight, all.traces) >= 95 && all.breaksOk == all.breaks &&
                     all.feasibleOk == all.feasible && share(all.covered, all.vods) >= 90 &&
                     share(all.covered, all.vods) <= 98 && all.verdictsOk == all.verdicts;
    std::printf("targets %s; %.0f s\n", met ? "met" : "NOT met",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!run.memory) {
        std::filesystem::remove_all(folder);
    }
    return met ? 0 : 1;
}
