// Arbitrary bytes as a whole data set, opened end to end as the program opens one: the set file
// with its graph sections, the removed-point file, the moved-point pair and the plot file of
// sub-graph 1, beside a small raw file. Parts are separated by "\n--8<--\n". Every file lives
// in memory. The opening must answer, never crash or hang, and every graph it made must answer
// for its values and its regression.
#include "core/analysis/TwoPointCalc.h"
#include "core/base/MemoryFiles.h"
#include "core/base/UnattendedInteraction.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/registry/DataSetRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kFolder = "/qn2-fuzz-memory/";
const std::string kSet = kFolder + "f.qn2";

std::vector<std::string> parts(const std::uint8_t* data, std::size_t size) {
    static const std::string separator = "\n--8<--\n";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (out.size() < 4) {
        const auto at = text.find(separator, start);
        if (at == std::string::npos) {
            break;
        }
        out.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    out.push_back(text.substr(start));
    out.resize(5);
    return out;
}

// A falling recording from the top of the 12-bit range to its bottom, in 512 samples: each
// graph's table is asked across its whole range, while the series, the values and the
// regression of a graph cost an eighth of what every value once took.
std::string rawFile() {
    std::string bytes;
    for (int i = 0; i < 512; ++i) {
        const int v = 4095 - i * 4095 / 511;
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

// Questions get the answers the console gives them (no); messages, which a bad set file gives
// on most inputs, are made but not printed.
class Silent final : public UnattendedInteraction {
public:
    void showMessage(const std::string&, const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string raw = rawFile();
    static MemoryFiles& files = MemoryFiles::installMounted(kFolder);
    static Silent silent;
    files.clear();
    const auto p = parts(data, size);
    files.open(kSet) = p[0];
    files.open(kFolder + "f.raw") = raw;
    const char* names[] = {"f.r01", "f.ml01", "f.mv01", "f.plot001"};
    for (int i = 0; i < 4; ++i) {
        if (!p[static_cast<std::size_t>(i) + 1].empty()) {
            files.open(kFolder + names[i]) = p[static_cast<std::size_t>(i) + 1];
        }
    }

    if (DataSetRegistry::openDataSet(kSet, true)) {
        DataSet& ds = *DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
        const long points = ds.pointsPerChannel();
        if (ds.rawDataOpen() && points > 4) {
            for (long g = 1; g <= ds.graphCount(); ++g) {
                if (!ds.graph(g)) {
                    continue;
                }
                double v = 0;
                for (const long location : {1L, 2L, points / 2, points - 1}) {
                    ds.locationValue(g, location, v);
                }
                bool ok = false;
                double average = 0, slope = 0, intercept = 0;
                TwoPointCalc::getSlopeInterceptAverage(ds, ok, ds.timeOfLocation(2),
                                                       ds.timeOfLocation(points - 1), g, average,
                                                       slope, intercept);
            }
        }
    }
    DataSetRegistry::closeAllDataSets();
    return 0;
}
