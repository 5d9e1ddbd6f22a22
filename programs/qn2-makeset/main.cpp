// qn2-makeset: writes a Quenlo II data set (set file and raw data file) from the physical
// model, with a known VOD per column segment.
//
// Exit codes: 0 written, 1 the data set could not be made or written, 2 wrong arguments.
#include "core/base/NumberedError.h"
#include "core/testdata/Qn2TestData.h"
#include "core/testdata/Qn2VodModel.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The process exit codes: 0 when the set was written, 1 when making or writing failed, 2 for wrong
// arguments.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// "a:b" or "a:b:c" as numbers; throws CLI::ValidationError naming the option.
std::vector<double> numbers(const std::string& option, const std::string& text, std::size_t min,
                            std::size_t max) {
    std::vector<double> out;
    std::stringstream in(text);
    std::string part;
    // Splits on colons: "0.5:5200" gives {0.5, 5200}; "0.5:" gives only {0.5}, because getline
    // yields no empty last field; "1::2" yields an empty middle field, which fails as not a
    // number.
    while (std::getline(in, part, ':')) {
        std::size_t used = 0;
        double v = 0;
        try {
            v = std::stod(part, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // used is 0 when stod threw, and smaller than the field when text trails the number; "5x"
        // parses 1 of 2 characters and is refused.
        if (used == 0 || used != part.size()) {
            throw CLI::ValidationError(option, "not a number: \"" + part + "\" in " + text);
        }
        out.push_back(v);
    }
    // The field count is checked only after every field has parsed, so a bad number is reported
    // before a wrong count.
    if (out.size() < min || out.size() > max) {
        throw CLI::ValidationError(option, "wrong number of fields in " + text);
    }
    return out;
}

// Prints where the set went and the model's truth: circuit values, recording timing and, for each
// column segment, its distances, times and VOD.
void printSummary(const Qn2TestData::DataSetPaths& paths, const Qn2VodModel& model) {
    const Qn2RecorderValues& r = model.recorder();
    const Qn2ModelParams& p = model.params();
    const char* unit = p.metres ? "m" : "ft";
    std::printf("set file  %s\nraw file  %s\n", paths.setFile.c_str(), paths.rawFile.c_str());
    // The start reading is the model's exact value of sample 0 on the 4095 scale.
    std::printf("probe     %g %s at %g ohms per %s; DAC %ld, supply reads %.4f V, start "
                "reading %.1f of 4095\n",
                p.probeLength, unit, p.unitResistance, unit, r.dac, model.totalVoltage(),
                model.exactSampleValue(0));
    std::printf("record    %ld Hz, %d %% before the trigger (word %ld), ATRIG %ld\n",
                r.sampleSpeedHz, r.preTriggerPercent, r.preTriggerPts(), r.atrig);
    for (const SegmentTruth& s : model.segments()) {
        std::printf("segment   %g..%g %s from %.6f to %.6f ms: VOD %g %s/s\n", s.startDistance,
                    s.endDistance, unit, s.startTimeMs, s.endTimeMs, s.vod, unit);
    }
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"qn2-makeset: write a Quenlo II data set (name.qn2 and name.raw) from a "
                 "physical model of a detonation consuming a resistance probe"};
    // Fields of p not set by an option keep the defaults of Qn2ModelParams, which the
    // capture_default_str options show in the help text.
    Qn2ModelParams p;
    std::string folder;
    std::string name;
    std::vector<std::string> segments;
    std::vector<std::string> spikes;
    std::vector<std::string> steps;
    int randomSpikeCount = 0;
    bool feet = false;
    bool force = false;
    bool quiet = false;

    app.add_option("folder", folder, "Folder of the data set (created if missing)")->required();
    app.add_option("name", name, "Name of the data set: letters, digits and _")->required();
    app.add_option("--unit-resistance", p.unitResistance, "Probe resistance, ohms per length unit")
        ->capture_default_str();
    app.add_flag("--feet", feet, "Lengths in feet (unit resistance per foot); default metres");
    app.add_option("--probe-length", p.probeLength, "Probe length")->capture_default_str();
    // Given segments replace the default column entirely; without any, the default 0.5:5200 then
    // 5.5:6100 stays.
    app.add_option("--segment", segments,
                   "Column segment LENGTH:VOD from the probe's start, repeated in order "
                   "(default 0.5:5200 then 5.5:6100)");
    app.add_option("--start-ms", p.startTimeMs, "Front at the probe's start, ms after trigger")
        ->capture_default_str();
    // Only the four listed speeds and the four pre-trigger shares pass; CLI11 rejects anything
    // else as a parse error.
    app.add_option("--speed", p.sampleSpeedHz, "Sample speed in Hz")
        ->check(CLI::IsMember({100000L, 250000L, 500000L, 1000000L}))
        ->capture_default_str();
    app.add_option("--pretrigger", p.preTriggerPercent, "Share before the trigger, percent")
        ->check(CLI::IsMember({25, 50, 75, 100}))
        ->capture_default_str();
    app.add_option("--atrig", p.atrig, "Ring position of the trigger")
        ->check(CLI::Range(0L, 1048575L))
        ->capture_default_str();
    app.add_option("--noise", p.noiseLsb, "Converter noise, standard deviation in steps")
        ->check(CLI::Range(0.0, 100.0))
        ->capture_default_str();
    app.add_option("--seed", p.seed, "Seed of the noise and random spikes")->capture_default_str();
    app.add_option("--spikes", randomSpikeCount, "Number of random one-sample spikes")
        ->check(CLI::Range(0, 100000));
    app.add_option("--spike", spikes, "Spike WORD:VALUE (file word from 0, value 0..4095)");
    app.add_option("--backward-step", steps,
                   "Backward step TIME_MS:LENGTH[:DURATION_MS] (no duration: to the end)");
    app.add_option("--serial", p.circuit.serialNumber, "Recorder serial number")
        ->check(CLI::Range(0L, 999999L))
        ->capture_default_str();
    app.add_option("--measurement", p.measurement, "Measurement (test) number")
        ->check(CLI::Range(0L, 16777215L))
        ->capture_default_str();
    app.add_option("--comment", p.comment, "Comment; \\n in it starts a new line");
    app.add_option("--date", p.dateDownloaded,
                   "\"Date Downloaded\" text, e.g. \"02:15 PM on 03 Mar 2010\" (default now)");
    // No default is shown: when --dac is not given, the circuit's DAC is left for the model to
    // choose.
    app.add_option("--dac", p.circuit.dac, "Probe supply DAC 1..4095 (default: chosen)")
        ->check(CLI::Range(1L, 4095L));
    app.add_option("--start-reading", p.circuit.startReadingTarget,
                   "12-bit reading the supply is chosen for")
        ->check(CLI::Range(1, 4095))
        ->capture_default_str();
    app.add_flag("--force", force, "Replace an existing data set of that name");
    app.add_flag("--quiet", quiet, "Print nothing on success");

    try {
        app.parse(argc, argv);
        // Metres unless --feet is given; the flag is stored inverted in the model's parameters.
        p.metres = !feet;
        if (!segments.empty()) {
            p.column.clear();
            for (const std::string& s : segments) {
                const auto v = numbers("--segment", s, 2, 2);
                p.column.push_back({v[0], v[1]});
            }
        }
        for (const std::string& s : spikes) {
            const auto v = numbers("--spike", s, 2, 2);
            // The fields are cast to integers, so "12.7:300.9" becomes word 12 and value 300.
            p.spikes.push_back({static_cast<long>(v[0]), static_cast<int>(v[1])});
        }
        for (const std::string& s : steps) {
            const auto v = numbers("--backward-step", s, 2, 3);
            // A missing third field becomes a duration of 0.0, which the help text describes as a
            // step lasting to the end.
            p.backwardSteps.push_back({v[0], v[1], v.size() > 2 ? v[2] : 0.0});
        }
    } catch (const CLI::ParseError& e) {
        // app.exit prints help or the error and returns 0 for a help request, so --help exits with
        // 0 and every other parse error with 2.
        const int code = app.exit(e);
        return code == 0 ? kOk : kBadUsage;
    }
    // A comment given on one line may carry \n for its line breaks.
    for (std::size_t at; (at = p.comment.find("\\n")) != std::string::npos;) {
        p.comment.replace(at, 2, "\n");
    }

    try {
        // Random spikes are drawn from --seed and added after the spikes given with --spike.
        if (randomSpikeCount > 0) {
            const auto random = Qn2TestData::randomSpikes(randomSpikeCount, p.seed);
            p.spikes.insert(p.spikes.end(), random.begin(), random.end());
        }
        // The model is built only once p is complete, and the samples, recorder values and set
        // file entries all come from that one model.
        const Qn2VodModel model(p);
        Qn2TestData::Generated data;
        data.samples = model.samples();
        data.recorder = model.recorder();
        data.setFile = Qn2TestData::setFileEntries(p, data.recorder);
        // force lets writeDataSet replace an existing data set of that name; the returned paths
        // are the ones printed.
        const auto paths = Qn2TestData::writeDataSet(data, folder, name, force);
        if (!quiet) {
            printSummary(paths, model);
        }
        return kOk;
    } catch (const NumberedError& e) {
        std::cerr << "qn2-makeset: " << e.description() << " (error " << e.number() << ", "
                  << e.source() << ")\n";
    } catch (const std::exception& e) {
        std::cerr << "qn2-makeset: " << e.what() << '\n';
    }
    return kFailed;
}
