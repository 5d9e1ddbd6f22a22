/*
 * Keeps files' contents in memory under one mounted folder: paths starting with that folder are
 * inside, and their contents live in a map keyed by full path. Mounting or unmounting empties the
 * map.
 */
#include "settings/MemoryFiles.h"

#include <unordered_map>

namespace MemoryFiles {

namespace {

std::string mounted;
std::unordered_map<std::string, std::string>& files() {
    static std::unordered_map<std::string, std::string> f;
    return f;
}

} // namespace

void Mount(const std::string& folder) {
    mounted = folder;
    files().clear();
}

void Unmount() {
    mounted.clear();
    files().clear();
}

// The path must be longer than the folder, so the folder itself is not inside; with nothing
// mounted, no path is inside.
bool bInside(const std::string& path) {
    return !mounted.empty() && path.size() > mounted.size() &&
           path.compare(0, mounted.size(), mounted) == 0;
}

std::string* Find(const std::string& path) {
    if (!bInside(path)) {
        return nullptr;
    }
    const auto it = files().find(path);
    return it == files().end() ? nullptr : &it->second;
}

// Creates an empty file when the path is absent; unlike Find, it does not check bInside.
std::string& Open(const std::string& path) {
    return files()[path];
}

void Remove(const std::string& path) {
    files().erase(path);
}

void Clear() {
    files().clear();
}

} // namespace MemoryFiles
