#include "core/base/MemoryFiles.h"

#include <unordered_map>
#include <utility>

namespace MemoryFiles {

namespace {

std::string mounted;
std::unordered_map<std::string, std::string>& files() {
    static std::unordered_map<std::string, std::string> f;
    return f;
}

// Single files held in place of files on disk, apart from the mounted folder's.
std::unordered_map<std::string, std::string>& held() {
    static std::unordered_map<std::string, std::string> h;
    return h;
}

} // namespace

void mount(const std::string& folder) {
    mounted = folder;
    files().clear();
}

void unmount() {
    mounted.clear();
    files().clear();
}

namespace {

bool inMountedFolder(const std::string& path) {
    return !mounted.empty() && path.size() > mounted.size() &&
           path.compare(0, mounted.size(), mounted) == 0;
}

std::string* heldFile(const std::string& path) {
    if (held().empty()) {
        return nullptr;
    }
    const auto it = held().find(path);
    return it == held().end() ? nullptr : &it->second;
}

} // namespace

bool inside(const std::string& path) {
    return inMountedFolder(path) || heldFile(path) != nullptr;
}

std::string* find(const std::string& path) {
    if (std::string* h = heldFile(path)) {
        return h;
    }
    if (!inMountedFolder(path)) {
        return nullptr;
    }
    const auto it = files().find(path);
    return it == files().end() ? nullptr : &it->second;
}

std::string& open(const std::string& path) {
    if (std::string* h = heldFile(path)) {
        return *h;
    }
    return files()[path];
}

void remove(const std::string& path) {
    held().erase(path);
    files().erase(path);
}

void hold(const std::string& path, std::string bytes) {
    held()[path] = std::move(bytes);
}

void release(const std::string& path) {
    held().erase(path);
}

void clear() {
    files().clear();
}

} // namespace MemoryFiles
