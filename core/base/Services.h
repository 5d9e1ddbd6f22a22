#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class FileSystem;
class UserInteraction;

// What the process's core asks of its surroundings, in one place: installed by a program's main
// or by a test, read by the core through services(). Empty members mean the system's own, named
// on each member; installServices and ScopedServices fill in the clock and the user interaction,
// so those two are never empty once read.
struct Services {
    // The person at the screen (not owned); the console when none is given: messages to the
    // standard error stream, questions answered No / cancel.
    UserInteraction* userInteraction = nullptr;
    // The present time (std::time).
    std::function<std::time_t()> now;
    // The compression program; empty: $QN2_EXPANDV, else "expandv" in the program's folder.
    std::string compressionProgram;
    // How long the compression program may take, in ms, before it is stopped.
    int compressionWaitMs = 60000;
    // In-process expansion: compressed name, output name without ".cmp"; 0 on success.
    // Empty: the expansion library's qn2ExpandFile.
    std::function<std::int32_t(const char* compressedName, const char* outputName)> expand;
    // Whether exports may make new files in a folder; empty: DataExport::folderWritable's probe.
    std::function<bool(const std::string& folder)> folderWritable;
    // Opening a data set writes nothing to its set file (unattended and read-only openings:
    // the command-line programs); a failed edit then reports the read-only set itself.
    bool openingWritesNothing = false;
    // Where the data set's files, the settings files and the simulated recorder's pages are
    // read and written (fileSystem()); empty: the disk.
    std::shared_ptr<FileSystem> files;

    // The system's own: the console, std::time, and the defaults named above.
    static Services system();
};

// The services in force; the system's own until something is installed.
const Services& services();
// The user interaction in force: services().userInteraction.
UserInteraction& userInteraction();
// The services in force with ui (not owned) as the user interaction.
Services servicesWith(UserInteraction& ui);
// Installs a set for the rest of the run (a program's main), empty members taken from system().
void installServices(Services replacement);

// Installs a set for its lifetime and then restores the set it replaced. Nest them: the last
// made goes first.
class ScopedServices {
public:
    explicit ScopedServices(Services replacement);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services previous_;
};
