#pragma once

#include "core/recorder/DeviceLibrary.h"

#include <cstdint>
#include <functional>
#include <string>

// The one connection to the recorder, shared by everything in the process: the device library
// in force (DeviceLibrary::current()), whose functions these are.
namespace DeviceConnection {

constexpr const char* LibraryName = DeviceLibrary::LibraryName;

// Failure results when the library cannot be called at all.
constexpr long ReadFailed = DeviceLibrary::ReadFailed;
constexpr long WriteFailed = DeviceLibrary::WriteFailed;

// DeviceLibrary::openIfNeeded: true when open; throws NumberedError when the library or one of
// its functions cannot be loaded.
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
