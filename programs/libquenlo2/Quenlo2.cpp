// libquenlo2.so: the device library's five functions over the simulated recorder.
#include "core/recorderformat/Quenlo2.h"

#include "core/recordersim/RecorderSimulator.h"

#include <string>

namespace {

// One connection at a time, as with the real recorder; its folder is fixed at open.
std::string openFolder;
std::int32_t openHandle = 0;
std::int32_t lastHandle = 0x5100;

constexpr std::int32_t kNotOpen = 2;

bool valid(std::int32_t handle) {
    return handle != 0 && handle == openHandle;
}

} // namespace

extern "C" {

int32_t Quenlo2_Open(int16_t /*flags*/) {
    try {
        const std::string folder = RecorderSimulator::folder();
        if (!RecorderSimulator::connect(folder)) {
            return 0;
        }
        openFolder = folder;
        openHandle = ++lastHandle;
        return openHandle;
    } catch (...) { // edge: exceptions must not cross the C boundary
        return 0;
    }
}

int32_t Quenlo2_Close(int32_t handle) {
    if (!valid(handle)) {
        return kNotOpen;
    }
    openHandle = 0;
    openFolder.clear();
    return 0;
}

int32_t Quenlo2_ReadEEPage(int32_t handle, int32_t page, uint8_t* buffer64) {
    if (!valid(handle) || buffer64 == nullptr) {
        return kNotOpen;
    }
    try {
        return static_cast<int32_t>(RecorderSimulator::readPage(openFolder, page, buffer64));
    } catch (...) { // edge: exceptions must not cross the C boundary
        return RecorderSimulator::PageMissing;
    }
}

int32_t Quenlo2_WriteEEPage(int32_t handle, int32_t page, uint8_t* buffer64) {
    if (!valid(handle) || buffer64 == nullptr) {
        return kNotOpen;
    }
    try {
        return static_cast<int32_t>(RecorderSimulator::writePage(openFolder, page, buffer64));
    } catch (...) { // edge: exceptions must not cross the C boundary
        return RecorderSimulator::FolderNotWritten;
    }
}

int32_t Quenlo2_ReadTestRaw(int32_t handle, int16_t* buffer, Quenlo2ProgressCallback progress) {
    if (!valid(handle) || buffer == nullptr) {
        return kNotOpen;
    }
    try {
        return static_cast<int32_t>(
            RecorderSimulator::readMemory(openFolder, buffer, [progress](int pct) {
                if (progress != nullptr) {
                    progress(pct);
                }
            }));
    } catch (...) { // edge: exceptions must not cross the C boundary
        return RecorderSimulator::MemoryMissing;
    }
}

} // extern "C"
