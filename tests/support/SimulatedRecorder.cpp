/*
 * Points the program's recorder connection at a simulator folder in a temporary directory for the
 * life of a SimulatedRecorder, and reads back what retrieve stored. The constructor selects the
 * library with an empty name, sets QUENLO2_SIMULATOR and, if asked, builds the folder from the
 * setup; the destructor closes the connection and removes the variable. storedEntries parses a set
 * file into section, key and value; storedValue and fileWords build on it for checks.
 */
#include "tests/support/SimulatedRecorder.h"

#include "core/recorder/DeviceConnection.h"

#include <cstdlib>
#include <fstream>

RecorderSimulator::Setup SimulatedRecorder::quickSetup() {
    RecorderSimulator::Setup s;
    s.shot.seed = 11;
    s.atrig = 300000;
    s.sampleSpeedHz = 1000000;
    s.preTriggerPercent = 25;
    s.measurement = 41;
    return s;
}

SimulatedRecorder::SimulatedRecorder(const RecorderSimulator::Setup& setup, bool make)
    : folder_(dir_.file("recorder")) {
    // The environment is set before the folder is made and before any connection opens.
    DeviceConnection::useLibrary("");
    ::setenv("QUENLO2_SIMULATOR", folder_.c_str(), 1);
    if (make) {
        RecorderSimulator::makeFolder(folder_, setup);
    }
}

SimulatedRecorder::~SimulatedRecorder() {
    // The connection is closed before the variable is removed, so a later recorder starts
    // unconnected.
    DeviceConnection::close();
    ::unsetenv("QUENLO2_SIMULATOR");
}

std::vector<StoredEntry> storedEntries(const std::string& path) {
    std::vector<StoredEntry> out;
    std::ifstream in(path, std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
        // Set files end lines with CRLF, so getline leaves a trailing '\r' that is removed here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const auto eq = line.find('='); eq != std::string::npos) {
            out.push_back({section, line.substr(0, eq), line.substr(eq + 1)});
        }
    }
    return out;
}

std::string storedValue(const std::string& path, const std::string& section,
                        const std::string& key) {
    for (const auto& e : storedEntries(path)) {
        if (e.section == section && e.key == key) {
            return e.value;
        }
    }
    // "(absent)" stands for a missing key, so a failed comparison shows plainly what was missing.
    return "(absent)";
}

std::vector<std::uint16_t> fileWords(const std::string& path) {
    const std::string bytes = readBytes(path);
    // An odd trailing byte is dropped, and each word reads low byte first.
    std::vector<std::uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return words;
}
