/* The recorder's device library, libquenlo2.so: five functions with C linkage. Every call is
 * synchronous and runs on the caller's thread. Results of 0 mean success. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called during Quenlo2_ReadTestRaw with the percentage done, rising from 0 to 100. */
typedef void (*Quenlo2ProgressCallback)(int32_t percentDone);

/* Pass -1. Answers a non-zero handle when a recorder is connected (and now open), 0 when none
 * was found. */
int32_t Quenlo2_Open(int16_t flags);
/* Ends the connection of the handle. The result carries no meaning. */
int32_t Quenlo2_Close(int32_t handle);
/* Copies settings page 0..32 into the 64-byte buffer. */
int32_t Quenlo2_ReadEEPage(int32_t handle, int32_t page, uint8_t* buffer64);
/* Stores 64 bytes as settings page 0..32. Only page 6 may be written, and byte 63 must be its
 * check byte. */
int32_t Quenlo2_WriteEEPage(int32_t handle, int32_t page, uint8_t* buffer64);
/* Copies the recorder's whole sample memory, 1,048,576 words, word i being memory position i
 * (sample in bits 2..13). The callback may be null. */
int32_t Quenlo2_ReadTestRaw(int32_t handle, int16_t* buffer, Quenlo2ProgressCallback progress);

typedef int32_t (*Quenlo2_Open_t)(int16_t);
typedef int32_t (*Quenlo2_Close_t)(int32_t);
typedef int32_t (*Quenlo2_ReadEEPage_t)(int32_t, int32_t, uint8_t*);
typedef int32_t (*Quenlo2_WriteEEPage_t)(int32_t, int32_t, uint8_t*);
typedef int32_t (*Quenlo2_ReadTestRaw_t)(int32_t, int16_t*, Quenlo2ProgressCallback);

#ifdef __cplusplus
}
#endif
