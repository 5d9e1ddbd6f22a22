/*
 * Turns each CmpError value into a fixed English phrase for messages. Every named enumerator has
 * its own case that returns at once; any other number, such as a library result cast into the
 * enum, falls through to a generic text.
 */
#include "core/codec/CmpError.h"

const char* cmpErrorText(CmpError error) {
    switch (error) {
    case CmpError::None:
        return "no error";
    case CmpError::CannotRead:
        return "the source file cannot be read";
    case CmpError::NotCompressed:
        return "the file is not a compressed data file";
    case CmpError::UnsupportedVersion:
        return "the compressed data file was made by a newer version";
    case CmpError::TooLarge:
        return "the compressed data file claims more data than a raw data file holds";
    case CmpError::Truncated:
        return "the compressed data file is truncated";
    case CmpError::Corrupt:
        return "the compressed data file is damaged";
    case CmpError::ChecksumMismatch:
        return "the checksum of the expanded data does not match";
    case CmpError::CannotWrite:
        return "the target file cannot be written";
    case CmpError::BadArguments:
        return "missing or unusable file names";
    case CmpError::NotAFile:
        return "the file is not a regular file (a folder, pipe or device)";
    case CmpError::ReadOnly:
        return "the folder cannot be written (read-only)";
    case CmpError::DiskFull:
        return "the disk is full";
    case CmpError::PathTooLong:
        return "the path is too long";
    }
    // Reached only for values that are not named enumerators.
    return "unknown error";
}
