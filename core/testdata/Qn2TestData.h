#pragma once

#include "core/testdata/Qn2ModelParams.h"
#include "core/testdata/Qn2RecorderValues.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Realistic Quenlo II data sets from the physical model (Qn2VodModel): the samples, the set
// file's entries and the files of a data set.
namespace Qn2TestData {

struct SetFileEntry {
    std::string section;
    std::string key;
    std::string value;
};

struct Generated {
    std::vector<std::uint16_t> samples; // file order, 1,048,576 values 0..4095
    Qn2RecorderValues recorder;
    std::vector<SetFileEntry> setFile; // in the order a stored test writes them
};

struct DataSetPaths {
    std::string setFile; // folder/name.qn2
    std::string rawFile; // folder/name.raw
};

// The entries a stored Quenlo II test writes into its set file, in writing order: user
// entries, fixed keys, recorder settings, calibration values and readings.
std::vector<SetFileEntry> setFileEntries(const Qn2ModelParams& params,
                                         const Qn2RecorderValues& recorder);

// The model's samples and set-file values. Throws NumberedError 5 for invalid parameters.
Generated makeTestData(const Qn2ModelParams& params);

// Writes name.qn2 and name.raw into folder (created if missing). name is letters, digits and
// "_". Existing files are an error (NumberedError 58) unless overwrite is true; then they are
// replaced, the old set file's keys not kept. Throws NumberedError 75 when a file cannot be
// written.
DataSetPaths writeDataSet(const Generated& data, const std::string& folder, const std::string& name,
                          bool overwrite = false);
DataSetPaths writeDataSet(const Qn2ModelParams& params, const std::string& folder,
                          const std::string& name, bool overwrite = false);

// The bytes of a raw file: the samples as little-endian 16-bit words.
std::string rawFileBytes(const std::vector<std::uint16_t>& samples);

// 1,048,576 little-endian 16-bit words, replaced atomically. Throws NumberedError 75.
void writeRawFile(const std::string& path, const std::vector<std::uint16_t>& samples);

// count spikes at distinct random words, each at a random value, reproducible from seed.
std::vector<Spike> randomSpikes(int count, std::uint32_t seed);

// "02:15 PM on 03 Mar 2010" for a local time.
std::string dateDownloadedText(std::time_t when);

// The shortest decimal text (with ".") that reads back as exactly value.
std::string shortestNumberText(double value);

} // namespace Qn2TestData
