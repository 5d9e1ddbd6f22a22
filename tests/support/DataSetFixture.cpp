/*
 * Writes small QN2 data sets by hand for tests. write emits a set file of CRLF-ended [section] and
 * key=value lines with fixed calibration values, beside a raw file of 16-bit little-endian
 * samples. addSection appends further sections. writeRamp builds a falling ramp through write and
 * can splice a sub-graph into it. plottedIndexNear searches a Graph's X values for the plotted
 * point nearest a time.
 */
#include "tests/support/DataSetFixture.h"

#include "core/graph/Graph.h"

#include <cmath>

#include <fstream>
#include <sstream>

std::string DataSetFixture::write(const std::string& folder, const std::string& name,
                                  const std::vector<std::uint16_t>& samples, long preTriggerPts,
                                  long sampleSpeedHz) {
    const std::string set = folder + "/" + name + ".qn2";
    std::ofstream s(set, std::ios::binary | std::ios::trunc);
    // NumPtsDownloaded is taken from samples.size(), so the set always matches the raw file; trunc
    // replaces any earlier set of that name.
    s << "[settings]\r\n"
         "Length unit for unit resistance=m\r\n"
         "FileComment=hand-made\r\n"
         "NumPtsDownloaded="
      << samples.size()
      << "\r\n"
         "DataCollector=QuenloVOD\r\n"
         "Quenlo=T\r\n"
         "NrChannels=1\r\n"
         "Serial Number=1234\r\n"
         "SampleSpeedInHz="
      << sampleSpeedHz << "\r\nPreTriggerPts=" << preTriggerPts
      << "\r\n"
         "[Channel1]\r\n"
         "Unit resistance=10\r\n"
         "VF=0\r\nRP=1000\r\nRSRF=100000\r\nKVT=1000000\r\nKVS=1000000\r\n";
    // Writes VT0 to VT15 and VS0 to VS15, each pair with the same values.
    for (int i = 0; i < 16; ++i) {
        s << "VT" << i << "=16383\r\nVS" << i << "=15000\r\n";
    }
    s.close();
    std::ofstream r(folder + "/" + name + ".raw", std::ios::binary | std::ios::trunc);
    for (std::uint16_t v : samples) {
        // Low byte first: 3000 (0x0BB8) is written as B8 0B.
        const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        r.write(bytes, 2);
    }
    return set;
}

void DataSetFixture::addSection(const std::string& setFile, const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& keys) {
    std::ofstream s(setFile, std::ios::binary | std::ios::app);
    s << "[" << section << "]\r\n";
    for (const auto& kv : keys) {
        s << kv.first << "=" << kv.second << "\r\n";
    }
}

std::string DataSetFixture::writeRamp(const std::string& folder, std::size_t n, bool withSubGraph) {
    std::vector<std::uint16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Sample i is 3000 - 2000*i/n, rounded down; n = 4 gives 3000, 2500, 2000, 1500, so the
        // last value always stays above 1000.
        samples[i] = static_cast<std::uint16_t>(3000 - (i * 2000) / n);
    }
    const std::string file = write(folder, "T5", samples, 100);
    if (withSubGraph) {
        std::stringstream text;
        text << std::ifstream(file, std::ios::binary).rdbuf();
        std::string t = text.str();
        // The key goes just after the first line, "[settings]", so it belongs to that section; the
        // file is read whole and rewritten because a stream cannot insert.
        t.insert(t.find("\r\n") + 2, "NrEventGraphs=1\r\n");
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // addSection reopens the file to append.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << t;
        addSection(file, "Event1",
                   {{"StartTimeInMilliSec", "1"},
                    {"EndTimeMilliSec", "2"},
                    {"EventTitle", "Column"},
                    {"NrAnnotations", "0"}});
    }
    return file;
}

long DataSetFixture::plottedIndexNear(const Graph& g, double t) {
    const std::vector<double>& x = g.X();
    // Index 0 is never looked at; last is capped at the last valid X index, and the strict < keeps
    // the earlier index on a tie.
    const long last = std::min(g.plotCount(), static_cast<long>(x.size()) - 1);
    long best = 1;
    for (long i = 1; i <= last; ++i) {
        if (std::fabs(x[static_cast<std::size_t>(i)] - t) <
            std::fabs(x[static_cast<std::size_t>(best)] - t)) {
            best = i;
        }
    }
    return best;
}
