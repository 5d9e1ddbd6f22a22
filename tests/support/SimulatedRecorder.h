#pragma once

#include "core/recordersim/RecorderSimulator.h"

#include "tests/support/TempDir.h"

#include <string>
#include <vector>

// A simulated recorder in a fresh folder, reached through the real device library: sets
// $QUENLO2_SIMULATOR for its lifetime and closes the connection when it goes.
class SimulatedRecorder {
public:
    // A quick, reproducible shot (fixed seed and trigger position).
    static RecorderSimulator::Setup quickSetup();

    // make = false leaves the folder empty, for the library to create on first use.
    explicit SimulatedRecorder(const RecorderSimulator::Setup& setup = quickSetup(),
                               bool make = true);
    ~SimulatedRecorder();
    SimulatedRecorder(const SimulatedRecorder&) = delete;
    SimulatedRecorder& operator=(const SimulatedRecorder&) = delete;

    const std::string& folder() const { return folder_; }
    // A folder beside the recorder's, for data sets.
    std::string dataFolder() const { return dir_.path(); }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

private:
    TempDir dir_;
    std::string folder_;
};

// One key of a settings file as it stands on disk.
struct StoredEntry {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const StoredEntry& o) const {
        return section == o.section && key == o.key && value == o.value;
    }
};
// Every key of the file in file order.
std::vector<StoredEntry> storedEntries(const std::string& path);
std::string storedValue(const std::string& path, const std::string& section,
                        const std::string& key);
// The 16-bit little-endian words of a file.
std::vector<std::uint16_t> fileWords(const std::string& path);
