/*
 * Opens one data set for unattended use and turns each way the opening can fail into a single
 * runtime_error text. The constructor reads the set through SetReading, registers it with
 * DataSetRegistry and takes the last registered set as its own. A failure closes all registered
 * sets before rethrowing, and the destructor closes them all again.
 */
#include "core/report/SetOpening.h"

#include "core/base/Paths.h"
#include "core/base/SetFile.h"
#include "core/base/UnattendedInteraction.h"
#include "core/compression/SetReading.h"
#include "core/dataset/DataSet.h"
#include "core/registry/DataSetRegistry.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

class CollectingInteraction final : public UnattendedInteraction {
public:
    explicit CollectingInteraction(std::vector<std::string>& sink) : sink_(sink) {}

    void showMessage(const std::string&, const std::string& text) override {
        // The routine success report is dropped, so messages() holds only the rest.
        if (text == "All graphs drawn.") {
            return;
        }
        std::string line;
        for (char c : text) {
            // CR is dropped and LF becomes a space, so each message stays one line: "a\r\nb"
            // becomes "a b".
            if (c != '\r') {
                line += c == '\n' ? ' ' : c;
            }
        }
        sink_.push_back(line);
    }

private:
    std::vector<std::string>& sink_;
};

// The recorder a set file's extension names, for sets of other kinds than this system's.
std::string otherKind(const std::string& path) {
    // Only the last three characters are compared, case-folded, so "SHOT.PLR" matches; a path
    // shorter than three characters is taken whole and cannot match.
    std::string ext = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const struct {
        const char* ext;
        const char* recorder;
    } kinds[] = {{"plr", "Pellam"}, {"tvp", "Tovin"}, {"tv2", "Tovin II"}, {"grd", "Grando"}};
    for (const auto& k : kinds) {
        if (ext == k.ext) {
            return k.recorder;
        }
    }
    return {};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += (out.empty() ? "" : "; ") + l;
    }
    return out;
}

} // namespace

// ui_ is declared after messages_, so the vector it writes to already exists when it is built.
SetOpening::SetOpening(const std::string& setPath)
    : ui_(std::make_unique<CollectingInteraction>(messages_)) {
    try {
        reading_ = std::make_unique<SetReading>(setPath);
        // A compressed set that failed to expand is reported under the name of its .cmp file.
        if (reading_->expansion() == ExpansionLibrary::SetExpansion::Failed) {
            throw std::runtime_error("Error - could not uncompress file " +
                                     Paths::changeExtension(setPath, "cmp") + "\n" +
                                     reading_->expansionFailure());
        }
        if (!DataSetRegistry::openDataSet(setPath, false)) {
            // The collected messages come first, the recorder-kind guess goes in front of them,
            // and a missing raw file is named last.
            std::vector<std::string> why = messages_;
            const std::string recorder = otherKind(setPath);
            if (!recorder.empty()) {
                why.insert(why.begin(), "a set file of another recorder kind (" + recorder + ")");
            }
            SetFile named;
            named.setUp(setPath);
            const std::string raw = named.rawFileName();
            std::error_code ec;
            if (!std::filesystem::exists(raw, ec)) {
                why.push_back("the raw data file " + raw + " is missing");
            }
            throw std::runtime_error("cannot open the data set" +
                                     (why.empty() ? std::string() : ": " + joined(why)));
        }
        ds_ = DataSetRegistry::dataSet(DataSetRegistry::dataSetCount());
        if (!ds_->rawDataOpen()) {
            const std::string raw = ds_->setFile().rawFileName();
            std::error_code ec;
            throw std::runtime_error(std::filesystem::exists(raw, ec)
                                         ? "the raw data file " + raw + " cannot be read"
                                         : "the raw data file " + raw + " is missing");
        }
    } catch (const std::exception&) {
        // A destructor does not run when the constructor throws, so the sets are closed here
        // before rethrowing.
        DataSetRegistry::closeAllDataSets();
        throw;
    }
}

SetOpening::~SetOpening() {
    DataSetRegistry::closeAllDataSets();
}
