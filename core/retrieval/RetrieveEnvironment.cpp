/*
 * Supplies the machine's answers to the retrieval window: the services' clock, free space from
 * std::filesystem::space, write access from access(2), mount points from /proc/self/mounts, and a
 * four-second pause during which window events keep running. completed() takes from system() only
 * the members left empty, so a test can replace any subset of them. pauseWholeSeconds receives its
 * clock and waiting step as arguments.
 */
#include "core/retrieval/RetrieveEnvironment.h"

#include "core/base/Services.h"
#include "core/base/UserInteraction.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// mount points in /proc/self/mounts escape blanks and the like as octal "\040".
std::string unescapeMount(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash followed by three octal digits becomes the single byte they give, so "\040"
        // gives 32, a blank. Anything else is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::vector<std::string> systemMounts() {
    std::vector<std::string> out;
    std::ifstream in("/proc/self/mounts");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        // Only the second field, the mount point, is kept. Lines with fewer than two fields are
        // skipped.
        if (fields >> device >> mountPoint) {
            out.push_back(unescapeMount(mountPoint));
        }
    }
    // Even with no readable mount list, the drive list still holds the root.
    if (out.empty()) {
        out.push_back("/");
    }
    return out;
}

long systemFreeMegabytes(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::space_info info = std::filesystem::space(folder, ec);
    // A failed query, or the all-ones value std::filesystem::space uses for an unknown figure, is
    // reported as -1. Otherwise the result is whole MB rounded down, so 1,572,864 bytes gives 1.
    if (ec || info.available == static_cast<std::uintmax_t>(-1)) {
        return -1;
    }
    return static_cast<long>(info.available / (1024 * 1024));
}

} // namespace

RetrieveEnvironment RetrieveEnvironment::system() {
    RetrieveEnvironment e;
    e.now = [] { return services().now(); };
    e.freeMegabytes = systemFreeMegabytes;
    e.folderWritable = [](const std::string& folder) {
        // Creating files in the folder needs both write and search permission on it.
        return ::access(folder.c_str(), W_OK | X_OK) == 0;
    };
    e.mounts = systemMounts;
    e.reminderPause = [] {
        pauseWholeSeconds(
            4, [] { return static_cast<long>(std::time(nullptr)); },
            [] {
                userInteraction().processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
    };
    return e;
}

RetrieveEnvironment RetrieveEnvironment::completed() const {
    const RetrieveEnvironment s = system();
    RetrieveEnvironment e = *this;
    if (!e.now) {
        e.now = s.now;
    }
    if (!e.freeMegabytes) {
        e.freeMegabytes = s.freeMegabytes;
    }
    if (!e.folderWritable) {
        e.folderWritable = s.folderWritable;
    }
    if (!e.mounts) {
        e.mounts = s.mounts;
    }
    if (!e.reminderPause) {
        e.reminderPause = s.reminderPause;
    }
    return e;
}

void RetrieveEnvironment::pauseWholeSeconds(int n, const std::function<long()>& secondsNow,
                                            const std::function<void()>& whileWaiting) {
    const long start = secondsNow();
    // The wait counts whole clock seconds. With n = 4 it lasts between just over 3 and 4 seconds,
    // depending on where in the first second it began.
    while (secondsNow() - start < n) {
        whileWaiting();
    }
}
