// A device library that records how it is called, for the connection's tests. Built twice: whole,
// and without Quenlo2_ReadTestRaw (FAKE_WITHOUT_READ_TEST).
#include "core/recorderformat/Quenlo2.h"

#include <cstring>
#include <initializer_list>

extern "C" {

int fakeOpenCalls = 0;
int fakeCloseCalls = 0;
int32_t fakeOpenResult = 77;
int32_t fakeReadTestResult = 0;
int32_t fakeWriteResult = 0;

int32_t Quenlo2_Open(int16_t flags) {
    ++fakeOpenCalls;
    return flags == -1 ? fakeOpenResult : 0;
}

int32_t Quenlo2_Close(int32_t) {
    ++fakeCloseCalls;
    return 0;
}

int32_t Quenlo2_ReadEEPage(int32_t, int32_t page, uint8_t* buffer64) {
    std::memset(buffer64, static_cast<int>(page), 64);
    return 0;
}

int32_t Quenlo2_WriteEEPage(int32_t, int32_t, uint8_t*) {
    return fakeWriteResult;
}

#ifndef FAKE_WITHOUT_READ_TEST
// Memory word i holds (i & 0xFFF) << 2 plus junk in the bits the recorder does not use.
int32_t Quenlo2_ReadTestRaw(int32_t, int16_t* buffer, Quenlo2ProgressCallback progress) {
    for (int32_t i = 0; i < 1048576; ++i) {
        buffer[i] = static_cast<int16_t>(((i & 0xFFF) << 2) | 0xC003);
    }
    for (int pct : {0, 50, 100}) {
        if (progress != nullptr) {
            progress(pct);
        }
    }
    return fakeReadTestResult;
}
#endif
}
