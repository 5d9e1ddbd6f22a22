/*
 * Expands compressed data files in process, through services().expand when that is set, else
 * through a shared library loaded once on first use. expandCompressedFile checks the path, copies
 * it and the output name into fixed zero-filled buffers, calls the function and maps its integer
 * result to a CmpError. expansionProblem and expansionFailure turn that error into a line of text.
 * expandSetIfCompressed ties expansion to the set file's flags: it checks them, takes the set's
 * FileLock, checks again, expands, and writes "CmpToRawDone" only after a success.
 */
#include "core/compression/ExpansionLibrary.h"

#include "core/base/FileLock.h"
#include "core/base/IniFile.h"
#include "core/base/Messages.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <vector>

namespace ExpansionLibrary {

namespace {

const char* const LibraryName = "libqn2expand.so";

// The expansion library, loaded on first use (so that programs that never expand do not load
// it): $QN2_EXPAND_LIBRARY, else beside the program, else wherever the dynamic loader finds it.
// nullptr when there is none.
void* library() {
    // A function-local static is initialised once, so the search runs on the first call only and
    // its answer, nullptr included, holds for the rest of the run.
    static void* const loaded = []() -> void* {
        std::vector<std::string> candidates;
        if (const char* env = std::getenv("QN2_EXPAND_LIBRARY"); env != nullptr && *env != '\0') {
            candidates.emplace_back(env);
        }
        const std::string here = Paths::programFolder();
        candidates.push_back(here + LibraryName);
        candidates.emplace_back(LibraryName);
        for (const std::string& name : candidates) {
            // RTLD_NOW resolves every symbol at load, so a library with unmet dependencies fails
            // here rather than at the call; RTLD_LOCAL keeps its symbols out of the global
            // namespace.
            if (void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                // A candidate that loads but lacks qn2ExpandFile is closed and the next one is
                // tried.
                if (::dlsym(handle, "qn2ExpandFile") != nullptr) {
                    return handle;
                }
                ::dlclose(handle);
            }
        }
        return nullptr;
    }();
    return loaded;
}

std::int32_t libraryExpand(const char* compressedName, const char* outputName) {
    // The symbol is looked up once. Without a library the answer is -1, which fromLibrary maps to
    // its fallback.
    static const auto expand =
        library() != nullptr ? reinterpret_cast<ExpandFunction>(::dlsym(library(), "qn2ExpandFile"))
                             : nullptr;
    return expand != nullptr ? expand(compressedName, outputName) : -1;
}

bool endsWithCmp(const std::string& path) {
    // Anything shorter than four characters cannot hold ".cmp".
    if (path.size() < 4) {
        return false;
    }
    std::string ext = path.substr(path.size() - 4);
    // Lower-cased first, so "t.1.CMP" counts as well.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".cmp";
}

// A library result as the error it stands for; results no error has are taken as otherwise.
CmpError fromLibrary(std::int32_t result, CmpError otherwise) {
    // Results from 0 through PathTooLong's value are cast straight to CmpError; a negative or
    // larger result, such as the -1 for no library, becomes otherwise.
    return result >= 0 && result <= static_cast<std::int32_t>(CmpError::PathTooLong)
               ? static_cast<CmpError>(result)
               : otherwise;
}

} // namespace

CmpError expandCompressedFile(const std::string& path) {
    try {
        // Only the extension goes: a ".cmp" inside a folder name stays where it is.
        if (!endsWithCmp(path) || path.find('\0') != std::string::npos) {
            return CmpError::BadArguments;
        }
        // The buffers hold MaxPathBytes + 1 zeroed bytes, so a path of at most 238 bytes always
        // ends in a NUL.
        if (path.size() > MaxPathBytes) {
            return CmpError::PathTooLong;
        }
        // The output is the path without its last four characters: "d/t.1.cmp" gives "d/t.1".
        const std::string output = path.substr(0, path.size() - 4);
        std::array<char, MaxPathBytes + 1> input{};
        std::array<char, MaxPathBytes + 1> out{};
        std::copy(path.begin(), path.end(), input.begin());
        std::copy(output.begin(), output.end(), out.begin());
        // A replacement in services().expand takes precedence over the library.
        const auto& replaced = services().expand;
        const std::int32_t result =
            replaced ? replaced(input.data(), out.data()) : libraryExpand(input.data(), out.data());
        return fromLibrary(result, CmpError::CannotWrite);
    } catch (const std::exception&) {
        // Exceptions, such as a failed allocation in substr, are reported as CannotWrite, keeping
        // the no-throw promise.
        return CmpError::CannotWrite;
    }
}

bool expandCompressedDataFile(const std::string& path) {
    return expandCompressedFile(path) == CmpError::None;
}

std::string expansionProblem(const std::string& path) {
    const CmpError e = expandCompressedFile(path);
    // This call does the expansion itself. The missing-library text is given only when it failed,
    // no replacement is set and no library was found; otherwise the error is described.
    if (e != CmpError::None && !services().expand && library() == nullptr) {
        return std::string("the expansion library ") + LibraryName + " cannot be found";
    }
    return expansionFailure(path, e);
}

std::string expansionFailure(const std::string& path, CmpError error) {
    switch (error) {
    case CmpError::None:
        return {};
    case CmpError::NotAFile:
        // When notRegularProblem finds nothing to say, the generic "text: path" line below is
        // used.
        if (const std::string problem = Paths::notRegularProblem(path); !problem.empty()) {
            return problem;
        }
        break;
    case CmpError::CannotRead:
        // Only a compressed file that is plainly absent gets its own sentence; other read failures
        // use the generic line.
        if (struct stat st{}; ::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
            return "the compressed data file " + path + " does not exist";
        }
        break;
    case CmpError::PathTooLong:
        return "the path " + path + " is too long (at most " + std::to_string(MaxPathBytes) +
               " characters)";
    case CmpError::CannotWrite:
    case CmpError::ReadOnly:
    case CmpError::DiskFull:
        // Write failures are said of the raw data file: "d/t.cmp" is reported as "d/t.raw"; a path
        // not ending in ".cmp" is named as it is.
        return std::string(cmpErrorText(error)) + ": " +
               (endsWithCmp(path) ? path.substr(0, path.size() - 4) + ".raw" : path);
    default:
        break;
    }
    return std::string(cmpErrorText(error)) + ": " + path;
}

bool needsExpansion(const std::string& setFile) {
    return SettingsValues::iniSettingTrue(setFile, "settings", "RawFileCompressed") &&
           !SettingsValues::iniSettingTrue(setFile, "settings", "CmpToRawDone");
}

SetExpansion expandSetIfCompressed(const std::string& setFile, std::string* cause) {
    // The first check, taken without the lock, lets sets that need nothing skip the lock.
    if (!needsExpansion(setFile)) {
        return SetExpansion::NotNeeded;
    }
    // Two openings at once expand once; a reader waits until the flag says so.
    const FileLock lock(setFile);
    // Checked again under the lock: another opener may have expanded the set and written
    // "CmpToRawDone" while this one waited.
    if (!needsExpansion(setFile)) {
        return SetExpansion::NotNeeded;
    }
    if (const std::string failure = expansionProblem(Paths::changeExtension(setFile, "cmp"));
        !failure.empty()) {
        if (cause != nullptr) {
            *cause = failure;
        }
        return SetExpansion::Failed;
    }
    // Written only after a success and still under the lock, so later needsExpansion calls answer
    // false.
    IniFile::writeValue(setFile, "settings", "CmpToRawDone", "T");
    return SetExpansion::Expanded;
}

} // namespace ExpansionLibrary
