#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The one connection to the recorder, shared by everything in the process, over the device
// library libquenlo2.so. The library is loaded with dlopen on the first open: by the path in
// $QUENLO2_LIBRARY when set, else by name (the loader's search path and the runpath of the
// program), else beside the module holding this code. Single-threaded.
namespace DeviceConnection {

constexpr const char* LibraryName = "libquenlo2.so";

// Failure results when the library cannot be called at all.
constexpr long ReadFailed = 1;
constexpr long WriteFailed = 8196;

// True when open. Opens through Quenlo2_Open(-1) unless already open; false when no recorder
// answers. Throws NumberedError (FileNotFound: "File not found: " + library and the loader's
// reason; EntryPointNotFound: "Can't find DLL entry point " + name + " in " + library) when the
// library or one of its five functions cannot be loaded; the next call tries to load it again.
bool openIfNeeded();
// Closes the connection when open.
void close();
bool isOpen();

// Page 0..32 into / from a 64-byte buffer. The library's result (0 = success), or ReadFailed /
// WriteFailed when the library is not loaded. Reads are skipped as failing when not open.
long readPage(long page, std::uint8_t* buffer64);
long writePage(long page, std::uint8_t* buffer64);

// Reads the whole sample memory (1,048,576 words) into raw. progress receives every percentage
// the library reports during this call (errors it throws are ignored). When not open the
// library is not called: ok false, result ReadFailed.
void readTest(std::int16_t* raw, const std::function<void(long)>& progress, bool& ok, long& result);

// Closes the connection, unloads the library and loads path (a file or a bare name) on the next
// open instead; an empty path restores the default search.
void useLibrary(const std::string& path);

} // namespace DeviceConnection
