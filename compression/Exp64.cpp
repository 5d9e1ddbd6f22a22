/*
 * Expands compressed data files in process by calling an expansion function. By default that
 * function comes from a shared library, which is searched for and loaded on the first call.
 * ExpandCompressedDataFile checks the name and drops its last four bytes to get the output name.
 * It then hands both names to the current function as bounded, zero-terminated buffers.
 * SetExpandFunction swaps in another function. ExpandSetIfCompressed reads two flags of a set
 * file, expands the set's compressed file when they ask for it, and records success back in the
 * set file.
 */
#include "compression/Exp64.h"

#include "settings/File_Utils.h"
#include "settings/IniFile.h"
#include "settings/iniFunctions.h"
#include "settings/mlUtils.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace Exp64 {

namespace {

const char* const LibraryName = "libqn2expand.so";

// The expansion library, loaded on first use (so that programs that never expand do not load
// it): $QN2_EXPAND_LIBRARY, else beside the program, else one folder up (the qn2 tool in a
// build tree), else wherever the dynamic loader finds it.
std::int32_t libraryExpand(const char* compressedName, const char* outputName) {
    // The search runs once, in a function-local static initialiser. Its result, including nullptr
    // when nothing was found, is kept for every later call, so a library that appears later is not
    // picked up.
    static ExpandFunction loaded = []() -> ExpandFunction {
        std::vector<std::string> candidates;
        if (const char* env = std::getenv("QN2_EXPAND_LIBRARY"); env != nullptr && *env != '\0') {
            candidates.emplace_back(env);
        }
        const std::string here = mlUtils::sProgramFolder();
        candidates.push_back(here + LibraryName);
        candidates.push_back(here + "../" + LibraryName);
        candidates.emplace_back(LibraryName);
        for (const std::string& name : candidates) {
            // A library without qn2ExpandFile is closed and the next candidate is tried. A handle
            // that yields the function stays open, so the pointer stays valid for the life of the
            // process.
            if (void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                if (void* f = ::dlsym(handle, "qn2ExpandFile")) {
                    return reinterpret_cast<ExpandFunction>(f);
                }
                ::dlclose(handle);
            }
        }
        return nullptr;
    }();
    // -1, not the 0 of success, when no library was found.
    return loaded != nullptr ? loaded(compressedName, outputName) : -1;
}

ExpandFunction expandFunction = &libraryExpand;

bool endsWithCmp(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".cmp";
}

} // namespace

void SetExpandFunction(ExpandFunction function) {
    expandFunction = function != nullptr ? function : &libraryExpand;
}

bool ExpandCompressedDataFile(const std::string& path) {
    try {
        // Only the extension goes: a ".cmp" inside a folder name stays where it is.
        if (!endsWithCmp(path) || path.size() > MaxPathBytes ||
            path.find('\0') != std::string::npos) {
            return false;
        }
        // Example: "/d/run.CMP" passes the check, which ignores case, and gives the output name
        // "/d/run".
        const std::string output = path.substr(0, path.size() - 4);
        // The buffers are zero-filled and one byte longer than MaxPathBytes. The size check above
        // leaves at least one zero after each copied name, so both names arrive terminated.
        std::array<char, MaxPathBytes + 1> input{};
        std::array<char, MaxPathBytes + 1> out{};
        std::copy(path.begin(), path.end(), input.begin());
        std::copy(output.begin(), output.end(), out.begin());
        return expandFunction(input.data(), out.data()) == 0;
    } catch (...) {
        return false;
    }
}

SetExpansion ExpandSetIfCompressed(const std::string& setFile) {
    if (!iniFunctions::bIniSettingTrue(setFile, "settings", "RawFileCompressed") ||
        iniFunctions::bIniSettingTrue(setFile, "settings", "CmpToRawDone")) {
        return SetExpansion::NotNeeded;
    }
    if (!ExpandCompressedDataFile(File_Utils::sChangeExtension(setFile, "cmp"))) {
        return SetExpansion::Failed;
    }
    // Written only after success, so a failed expansion is tried again the next time the set is
    // opened.
    IniFile::writeValue(setFile, "settings", "CmpToRawDone", "T");
    return SetExpansion::Expanded;
}

} // namespace Exp64
