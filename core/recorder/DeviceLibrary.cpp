#include "core/recorder/DeviceLibrary.h"

#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"

#include <cstdlib>
#include <dlfcn.h>

namespace {

// The device library's progress callback carries no context: the download in progress points
// this at its receiver for the call's duration only.
const std::function<void(long)>* progressTarget = nullptr;

// The device library installed by a ScopedDeviceLibrary; nullptr: the process's own.
DeviceLibrary* installedLibrary = nullptr;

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

// Folder of the shared object or program that holds this code, with a trailing "/".
std::string ownFolder() {
    Dl_info info{};
    // Any object of this module names it.
    if (dladdr(&progressTarget, &info) == 0 || info.dli_fname == nullptr) {
        return "";
    }
    return Paths::folderOf(info.dli_fname);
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

} // namespace

DeviceLibrary::~DeviceLibrary() {
    close();
    unload();
}

DeviceLibrary& DeviceLibrary::current() {
    if (installedLibrary != nullptr) {
        return *installedLibrary;
    }
    // Never destroyed: at exit the device library's own objects may already be gone.
    static DeviceLibrary* const own = new DeviceLibrary;
    return *own;
}

std::string DeviceLibrary::libraryToLoad() const {
    if (!chosenPath_.empty()) {
        return chosenPath_;
    }
    const char* env = std::getenv("QUENLO2_LIBRARY");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    return LibraryName;
}

void DeviceLibrary::unload() {
    if (lib_.handle != nullptr) {
        dlclose(lib_.handle);
    }
    lib_ = Loaded{};
}

void DeviceLibrary::loadIfNeeded() {
    if (lib_.handle != nullptr) {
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
    Loaded l;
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
    lib_ = l;
}

bool DeviceLibrary::openIfNeeded() {
    if (open_) {
        return true;
    }
    loadIfNeeded();
    deviceHandle_ = lib_.open(-1);
    open_ = deviceHandle_ != 0;
    return open_;
}

void DeviceLibrary::close() {
    if (!open_) {
        return;
    }
    if (lib_.close != nullptr) {
        lib_.close(deviceHandle_);
    }
    open_ = false;
    deviceHandle_ = 0;
}

long DeviceLibrary::readPage(long page, std::uint8_t* buffer64) {
    if (!open_ || lib_.readPage == nullptr) {
        return ReadFailed;
    }
    return lib_.readPage(deviceHandle_, static_cast<std::int32_t>(page), buffer64);
}

long DeviceLibrary::writePage(long page, std::uint8_t* buffer64) {
    if (lib_.writePage == nullptr) {
        return WriteFailed;
    }
    return lib_.writePage(deviceHandle_, static_cast<std::int32_t>(page), buffer64);
}

void DeviceLibrary::readTest(std::int16_t* raw, const std::function<void(long)>& progress, bool& ok,
                             long& result) {
    ok = false;
    result = ReadFailed;
    if (!open_ || lib_.readTest == nullptr) {
        return;
    }
    const auto* previous = progressTarget;
    progressTarget = &progress;
    result = lib_.readTest(deviceHandle_, raw, &progressCallback);
    progressTarget = previous;
    ok = result == 0;
}

void DeviceLibrary::useLibrary(const std::string& path) {
    close();
    unload();
    chosenPath_ = path;
}

ScopedDeviceLibrary::ScopedDeviceLibrary(DeviceLibrary& library) : previous_(installedLibrary) {
    installedLibrary = &library;
}

ScopedDeviceLibrary::~ScopedDeviceLibrary() {
    installedLibrary = previous_;
}
