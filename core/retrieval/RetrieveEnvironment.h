#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// What the retrieval window asks of the machine, replaceable in tests. Empty members take the
// defaults of RetrieveEnvironment::system().
struct RetrieveEnvironment {
    // The present time: the services' clock.
    std::function<std::time_t()> now;
    // Free space in MB (1,048,576 bytes) of the file system holding a folder; -1 when unknown.
    std::function<long(const std::string& folder)> freeMegabytes;
    // Whether new files can be made in a folder.
    std::function<bool(const std::string& folder)> folderWritable;
    // mount points of the mounted file systems (the drive list).
    std::function<std::vector<std::string>()> mounts;
    // The reminder's pause: 4 whole seconds of the clock, window events running meanwhile.
    std::function<void()> reminderPause;

    // The machine's own: the services' clock, std::filesystem::space, access(2),
    // /proc/self/mounts and a pause of
    // 4 seconds that lets the user interaction's events run.
    static RetrieveEnvironment system();
    // This environment with every empty member taken from system().
    RetrieveEnvironment completed() const;

    // Waits until secondsNow() has advanced by n, calling whileWaiting between looks.
    static void pauseWholeSeconds(int n, const std::function<long()>& secondsNow,
                                  const std::function<void()>& whileWaiting);
};
