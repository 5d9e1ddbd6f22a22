/*
 * Builds a simulated Quenlo II data set and writes it to disk. makeTestData runs Qn2VodModel for
 * the samples and recorder values, and setFileEntries turns parameters and recorder values into an
 * ordered list of section, key and value entries. writeDataSet checks the name, rejects or removes
 * existing files, writes the set file key by key through IniFile and then the raw file atomically.
 * Further helpers give the shortest round-trip number text, the download date text and
 * reproducible random spikes. Failures are NumberedErrors tagged with the test-data model as their
 * source.
 */
#include "core/testdata/Qn2TestData.h"

#include "core/base/AtomicFile.h"
#include "core/base/ErrorSource.h"
#include "core/base/IniFile.h"
#include "core/base/NumberedError.h"
#include "core/testdata/Qn2VodModel.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace Qn2TestData {

namespace {

// CR, LF and CRLF each become one "[nl]": "a\r\nb\rc" gives "a[nl]b[nl]c"; "\n\r" gives two.
std::string commentWithNl(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "[nl]";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// Only ASCII letters, digits and "_", never empty, so the name cannot carry a dot or a path
// separator into the file paths.
bool isPlainName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                        (ch >= '0' && ch <= '9') || ch == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void cannotWrite(const std::string& path) {
    throw NumberedError(ErrorNumber::FileAccess, ErrorSource::TestDataModel,
                        "Cannot write file " + path);
}

} // namespace

std::string shortestNumberText(double value) {
    char buf[40];
    // Raises the precision until the text reads back exactly; 17 significant digits always
    // round-trip a finite double. For 10.8: "1e+01" (10), then "11", then "10.8" matches. A NaN
    // never compares equal and ends with the 17-digit text.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value) {
            break;
        }
    }
    return buf;
}

std::string dateDownloadedText(std::time_t when) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    // localtime_r converts in the local time zone.
    localtime_r(&when, &t);
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d %s on %02d %s %04d", hour12, t.tm_min,
                  t.tm_hour < 12 ? "AM" : "PM", t.tm_mday, months[t.tm_mon], t.tm_year + 1900);
    return buf;
}

std::vector<SetFileEntry> setFileEntries(const Qn2ModelParams& params, const Qn2RecorderValues& r) {
    const std::string main = "settings";
    const std::string channel = "Channel1";
    std::vector<SetFileEntry> e;
    const auto add = [&e](const std::string& section, const std::string& key,
                          const std::string& value) {
        e.push_back({section, key, value});
    };
    const auto num = [](long v) { return std::to_string(v); };

    add(main, "Length unit for unit resistance", params.metres ? "m" : "ft");
    add(main, "FileComment", commentWithNl(params.comment));
    // Text typed by the user is stored as typed, so "10,8" is kept; otherwise the shortest
    // round-trip text of the value.
    add(channel, "Unit resistance",
        params.unitResistanceText.empty() ? shortestNumberText(params.unitResistance)
                                          : params.unitResistanceText);
    // An empty dateDownloaded takes the clock at call time, so the output repeats only when a date
    // is given.
    add(channel, "Date Downloaded",
        params.dateDownloaded.empty() ? dateDownloadedText(std::time(nullptr))
                                      : params.dateDownloaded);
    // Fixed keys for one unipolar channel of 1,048,576 points, uncompressed.
    add(main, "NumPtsDownloaded", "1048576");
    add(main, "TriggeredChannelNr", "1");
    add(main, "FirstPreTrigPtChannelNr", "1");
    add(main, "DataCollector", "QuenloVOD");
    add(main, "Quenlo", "T");
    add(main, "ResistancesSet", "T");
    add(main, "NrChannels2graph", "1");
    add(main, "Errors", "F");
    add(main, "NrChannels", "1");
    add(main, "UNIBIP", "Unipolar");
    add(main, "UniBipCode#", "1");
    add(main, "RawFileCompressed", "F");
    add(channel, "ProbeOK", "True");
    add(main, "Serial Number", num(r.serialNumber));
    add(main, "ATRIG", num(r.atrig));
    add(main, "CD", num(r.calibDay));
    add(main, "CM", num(r.calibMonth));
    add(main, "CY", num(r.calibYear));
    add(main, "TrigSel", num(r.trigSel()));
    add(main, "SDR", num(r.sdr()));
    // BP holds the whole flag byte while TrigSel and SDR hold single bits. OFL repeats SDR, and
    // ExtTrigCode repeats TrigSel.
    add(main, "BP", num(r.triggerFlags));
    add(main, "TLRW", num(r.trigLevelRaw));
    add(main, "TLPct", num(r.trigLevelPct()));
    add(main, "SampleSpeedInHz", num(r.sampleSpeedHz));
    // Stores the percent itself, not the hardware code.
    add(main, "PreTrigTimeCode#", num(r.preTriggerPercent));
    add(main, "PreTriggerPts", num(r.preTriggerPts()));
    add(main, "OFL", num(r.sdr()));
    add(main, "ExtTrigCode", num(r.trigSel()));
    add(channel, "VF", num(r.vf));
    // Stored as the recorder reports it, so an out-of-range vtf appears as vf.
    add(channel, "VTF", num(r.vtfAsRead()));
    add(channel, "KVS", num(r.kvs));
    add(channel, "KVT", num(r.kvt));
    add(channel, "RP", num(r.rp));
    add(channel, "RSRF", num(r.rsrf));
    add(channel, "DAC", num(r.dac));
    add(channel, "DACLO", num(r.dacLo()));
    add(channel, "ADCHi", num(r.adcHi()));
    add(channel, "VSinit", num(r.init));
    for (int i = 0; i < 16; ++i) {
        add(channel, "VT" + std::to_string(i), num(r.vt[static_cast<std::size_t>(i)]));
    }
    for (int i = 0; i < 16; ++i) {
        add(channel, "VS" + std::to_string(i), num(r.vs[static_cast<std::size_t>(i)]));
    }
    add(main, "Make", num(r.make()));
    add(main, "Measurement", num(r.measurement));
    return e;
}

Generated makeTestData(const Qn2ModelParams& params) {
    const Qn2VodModel model(params);
    Generated g;
    // One model run gives both samples and recorder values, and the set file is built from those
    // same values.
    g.samples = model.samples();
    g.recorder = model.recorder();
    g.setFile = setFileEntries(params, g.recorder);
    return g;
}

std::string rawFileBytes(const std::vector<std::uint16_t>& samples) {
    // Little-endian: the sample 0x0ABC becomes bytes BC 0A.
    std::string bytes(samples.size() * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<char>(samples[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(samples[i] >> 8);
    }
    return bytes;
}

void writeRawFile(const std::string& path, const std::vector<std::uint16_t>& samples) {
    AtomicFileOptions options;
    options.temporarySuffix = ".part";
    // Made again from the model at will: not worth a flush to disk per set.
    options.durable = false;
    if (writeFileAtomically(path, rawFileBytes(samples), options) != 0) {
        cannotWrite(path);
    }
}

DataSetPaths writeDataSet(const Generated& data, const std::string& folder, const std::string& name,
                          bool overwrite) {
    if (!isPlainName(name)) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::TestDataModel,
                            "A data set name is letters, digits and \"_\": \"" + name + "\"");
    }
    std::error_code ec;
    // An empty folder means the current directory.
    const std::string dir = folder.empty() ? std::string(".") : folder;
    // A creation error is not checked here; the is_directory test below catches it, and also
    // rejects a plain file at that path.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        cannotWrite(dir);
    }
    // Adds "/" only when missing, so "out/" and "out" give the same paths.
    const std::string root = (dir.back() == '/' ? dir : dir + "/") + name;
    DataSetPaths paths{root + ".qn2", root + ".raw"};
    // Without overwrite, the first existing file throws before anything is removed. With
    // overwrite, old files go first because writeValue would otherwise add keys to the old set
    // file.
    for (const std::string& p : {paths.setFile, paths.rawFile}) {
        if (fs::exists(p, ec)) {
            if (!overwrite) {
                throw NumberedError(ErrorNumber::FileAlreadyExists, ErrorSource::TestDataModel,
                                    "File already exists: " + p);
            }
            // remove returns false when it removed nothing, which is treated as a write failure.
            if (!fs::remove(p, ec)) {
                cannotWrite(p);
            }
        }
    }
    // Key by key, as the recorder's control stores a test, so the file's layout is the same.
    for (const SetFileEntry& e : data.setFile) {
        if (!IniFile::writeValue(paths.setFile, e.section, e.key, e.value)) {
            cannotWrite(paths.setFile);
        }
    }
    // The raw file is written after every set-file key.
    writeRawFile(paths.rawFile, data.samples);
    return paths;
}

DataSetPaths writeDataSet(const Qn2ModelParams& params, const std::string& folder,
                          const std::string& name, bool overwrite) {
    return writeDataSet(makeTestData(params), folder, name, overwrite);
}

std::vector<Spike> randomSpikes(int count, std::uint32_t seed) {
    if (count < 0 || count > 100000) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::TestDataModel,
                            "Spike count must lie between 0 and 100000");
    }
    // The constant 3 joins the seed, so equal seeds always give the same spikes.
    std::seed_seq seq{seed, 3u};
    std::mt19937 engine(seq);
    std::set<long> used;
    std::vector<Spike> out;
    while (static_cast<int>(out.size()) < count) {
        // Index 0..1048575 and value 0..4095, by modulo of the engine's 32-bit output.
        const long index = static_cast<long>(engine() % 1048576u);
        const int value = static_cast<int>(engine() % 4096u);
        // A repeated index is dropped and drawn again, so all indices differ; at most 100000 of
        // the 1,048,576 words are needed.
        if (used.insert(index).second) {
            out.push_back({index, value});
        }
    }
    return out;
}

} // namespace Qn2TestData
