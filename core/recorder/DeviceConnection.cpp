/*
 * Forwards each connection call to whichever DeviceLibrary is in force at the moment of the call,
 * looking it up anew every time, so a ScopedDeviceLibrary installed later redirects all of these
 * without the callers changing.
 */
#include "core/recorder/DeviceConnection.h"

namespace DeviceConnection {

bool openIfNeeded() {
    return DeviceLibrary::current().openIfNeeded();
}

void close() {
    DeviceLibrary::current().close();
}

bool isOpen() {
    return DeviceLibrary::current().isOpen();
}

long readPage(long page, std::uint8_t* buffer64) {
    return DeviceLibrary::current().readPage(page, buffer64);
}

long writePage(long page, std::uint8_t* buffer64) {
    return DeviceLibrary::current().writePage(page, buffer64);
}

void readTest(std::int16_t* raw, const std::function<void(long)>& progress, bool& ok,
              long& result) {
    DeviceLibrary::current().readTest(raw, progress, ok, result);
}

void useLibrary(const std::string& path) {
    DeviceLibrary::current().useLibrary(path);
}

} // namespace DeviceConnection
