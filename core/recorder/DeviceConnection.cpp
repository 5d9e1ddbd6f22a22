#include "core/recorder/DeviceConnection.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/recorderformat/Quenlo2.h"

#include <cstdlib>
#include <dlfcn.h>

namespace DeviceConnection {

namespace {

struct Library {
    void* handle = nullptr;
    Quenlo2_Open_t open = nullptr;
    Quenlo2_Close_t close = nullptr;
    Quenlo2_ReadEEPage_t readPage = nullptr;
    Quenlo2_WriteEEPage_t writePage = nullptr;
    Quenlo2_ReadTestRaw_t readTest = nullptr;
};

Library lib;
std::string chosenPath; // from useLibrary
std::int32_t deviceHandle = 0;
bool connectionOpen = false;
// Receives the progress of the download in progress (only during readTest).
const std::function<void(long)>* progressTarget = nullptr;

extern "C" void progressCallback(std::int32_t percent) {
    if (progressTarget == nullptr || !*progressTarget) {
        return;
    }
    try {
        (*progressTarget)(percent);
    } catch (...) { // edge: called from the device library's C frames, nothing may unwind them
        // A failing progress display must not stop the download.
    }
}

std::string libraryToLoad() {
    if (!chosenPath.empty()) {
        return chosenPath;
    }
    const char* env = std::getenv("QUENLO2_LIBRARY");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return LibraryName;
}

// Folder of the shared object or program that holds this code, with a trailing "/".
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(&deviceHandle, &info) == 0 || info.dli_fname == nullptr) {
        return "";
    }
    return Paths::folderOf(info.dli_fname);
}

void unload() {
    if (lib.handle != nullptr) {
        dlclose(lib.handle);
    }
    lib = Library{};
}

template <typename F> F symbol(void* handle, const char* name, const std::string& libName) {
    dlerror();
    void* p = dlsym(handle, name);
    if (p == nullptr) {
        throw NumberedError(ErrorNumber::EntryPointNotFound, ErrorSource::DeviceConnection,
                            std::string("Can't find DLL entry point ") + name + " in " + libName);
    }
    return reinterpret_cast<F>(p);
}

void loadIfNeeded() {
    if (lib.handle != nullptr) {
        return;
    }
    const std::string name = libraryToLoad();
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::string reason;
    if (handle == nullptr) {
        const char* e = dlerror();
        reason = e != nullptr ? e : "";
        if (name.find('/') == std::string::npos) {
            // Beside this module, then where the build put it: a sanitizer's dlopen does not
            // search the program's runpath.
            for (const std::string& folder : {ownFolder(), std::string(QN2_QUENLO2_DIR "/")}) {
                if (handle == nullptr && !folder.empty() && folder != "/") {
                    handle = dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL);
                }
            }
        }
    }
    if (handle == nullptr) {
        throw NumberedError(ErrorNumber::FileNotFound, ErrorSource::DeviceConnection,
                            "File not found: " + name +
                                (reason.empty() ? "" : " (" + reason + ")"));
    }
    Library l;
    l.handle = handle;
    try {
        l.open = symbol<Quenlo2_Open_t>(handle, "Quenlo2_Open", name);
        l.close = symbol<Quenlo2_Close_t>(handle, "Quenlo2_Close", name);
        l.readPage = symbol<Quenlo2_ReadEEPage_t>(handle, "Quenlo2_ReadEEPage", name);
        l.writePage = symbol<Quenlo2_WriteEEPage_t>(handle, "Quenlo2_WriteEEPage", name);
        l.readTest = symbol<Quenlo2_ReadTestRaw_t>(handle, "Quenlo2_ReadTestRaw", name);
    } catch (const std::exception&) {
        dlclose(handle);
        throw;
    }
    lib = l;
}

} // namespace

bool openIfNeeded() {
    if (connectionOpen) {
        return true;
    }
    loadIfNeeded();
    deviceHandle = lib.open(-1);
    connectionOpen = deviceHandle != 0;
    return connectionOpen;
}

void close() {
    if (!connectionOpen) {
        return;
    }
    if (lib.close != nullptr) {
        lib.close(deviceHandle);
    }
    connectionOpen = false;
    deviceHandle = 0;
}

bool isOpen() {
    return connectionOpen;
}

long readPage(long page, std::uint8_t* buffer64) {
    if (!connectionOpen || lib.readPage == nullptr) {
        return ReadFailed;
    }
    return lib.readPage(deviceHandle, static_cast<std::int32_t>(page), buffer64);
}

long writePage(long page, std::uint8_t* buffer64) {
    if (lib.writePage == nullptr) {
        return WriteFailed;
    }
    return lib.writePage(deviceHandle, static_cast<std::int32_t>(page), buffer64);
}

void readTest(std::int16_t* raw, const std::function<void(long)>& progress, bool& ok,
              long& result) {
    ok = false;
    result = ReadFailed;
    if (!connectionOpen || lib.readTest == nullptr) {
        return;
    }
    const auto* previous = progressTarget;
    progressTarget = &progress;
    result = lib.readTest(deviceHandle, raw, &progressCallback);
    progressTarget = previous;
    ok = result == 0;
}

void useLibrary(const std::string& path) {
    close();
    unload();
    chosenPath = path;
}

} // namespace DeviceConnection
