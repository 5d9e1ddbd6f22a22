#pragma once

#include "core/recorder/SettingsPageSource.h"
#include "core/recorderformat/Quenlo2.h"

#include <cstdint>
#include <functional>
#include <string>

// The device library (libquenlo2.so) and the one connection to the recorder through it. The
// library is loaded with dlopen on the first open: by the chosen path, else by the path in
// $QUENLO2_LIBRARY when set, else by name (the loader's search path and the runpath of the
// program), else beside the module holding this code. A program or test may own one and
// install it with ScopedDeviceLibrary; until then the process's own serves (DeviceConnection
// reads the one in force). Single-threaded.
class DeviceLibrary final : public SettingsPageSource {
public:
    static constexpr const char* LibraryName = "libquenlo2.so";
    // Failure results when the library cannot be called at all.
    static constexpr long ReadFailed = 1;
    static constexpr long WriteFailed = 8196;

    DeviceLibrary() = default;
    // Closes the connection and unloads the library.
    ~DeviceLibrary() override;
    DeviceLibrary(const DeviceLibrary&) = delete;
    DeviceLibrary& operator=(const DeviceLibrary&) = delete;

    // The one in force: the one installed last, else the process's own.
    static DeviceLibrary& current();

    // True when open. Opens through Quenlo2_Open(-1) unless already open; false when no
    // recorder answers. Throws NumberedError (FileNotFound: "File not found: " + library and the
    // loader's reason; EntryPointNotFound: "Can't find DLL entry point " + name + " in " +
    // library) when the library or one of its five functions cannot be loaded; the next call
    // tries to load it again.
    bool openIfNeeded();
    // Closes the connection when open.
    void close();
    bool isOpen() const override { return open_; }

    // Page 0..32 into / from a 64-byte buffer. The library's result (0 = success), or
    // ReadFailed / WriteFailed when the library is not loaded. Reads are skipped as failing when
    // not open.
    long readPage(long page, std::uint8_t* buffer64) override;
    long writePage(long page, std::uint8_t* buffer64) override;

    // Reads the whole sample memory (1,048,576 words) into raw. progress receives every
    // percentage the library reports during this call (errors it throws are ignored). When not
    // open the library is not called: ok false, result ReadFailed.
    void readTest(std::int16_t* raw, const std::function<void(long)>& progress, bool& ok,
                  long& result);

    // Closes the connection, unloads the library and loads path (a file or a bare name) on the
    // next open instead; an empty path restores the default search.
    void useLibrary(const std::string& path);

private:
    // The loaded library and its five functions; all empty when none is loaded.
    struct Loaded {
        void* handle = nullptr;
        Quenlo2_Open_t open = nullptr;
        Quenlo2_Close_t close = nullptr;
        Quenlo2_ReadEEPage_t readPage = nullptr;
        Quenlo2_WriteEEPage_t writePage = nullptr;
        Quenlo2_ReadTestRaw_t readTest = nullptr;
    };

    void loadIfNeeded();
    void unload();
    std::string libraryToLoad() const;

    Loaded lib_;
    std::string chosenPath_; // from useLibrary
    std::int32_t deviceHandle_ = 0;
    bool open_ = false;
};

// Installs a device library for its lifetime, then restores the one it replaced. Nest them: the
// last made goes first.
class ScopedDeviceLibrary {
public:
    explicit ScopedDeviceLibrary(DeviceLibrary& library);
    ~ScopedDeviceLibrary();
    ScopedDeviceLibrary(const ScopedDeviceLibrary&) = delete;
    ScopedDeviceLibrary& operator=(const ScopedDeviceLibrary&) = delete;

private:
    DeviceLibrary* previous_;
};
