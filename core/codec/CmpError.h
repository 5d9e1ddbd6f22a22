#pragma once

#include <cstdint>

// Why a conversion between a raw data file and a compressed data file failed. The values are
// the results of the expansion library's function, so they never change meaning.
enum class CmpError : std::int32_t {
    None = 0,
    CannotRead = 1,         // the source cannot be opened or read
    NotCompressed = 2,      // no compressed-data-file header
    UnsupportedVersion = 3, // a format version or codec this build does not know
    TooLarge = 4,           // the header claims more data than any raw data file holds
    Truncated = 5,          // the file ends before its coded data do
    Corrupt = 6,            // the coded data do not decode
    ChecksumMismatch = 7,   // decoded, but not the data that were compressed
    CannotWrite = 8,        // the target cannot be written (for another reason than below)
    BadArguments = 9,       // missing or unusable names
    NotAFile = 10,          // the source is a folder, pipe, device or socket
    ReadOnly = 11,          // the target's folder is on a read-only medium or not writable
    DiskFull = 12,          // no room for the target (or a file-size limit)
    PathTooLong = 13,       // a name longer than the file system or the library takes
};

// A short English description ("the file is truncated").
const char* cmpErrorText(CmpError error);
