#pragma once

#include "core/codec/CmpError.h"

#include <cstdint>
#include <string>

// In-process expansion of compressed data files through the expansion library.
namespace ExpansionLibrary {

// The library's expansion function (services().expand replaces it): compressed name, output name
// without ".cmp"; 0 on success.
using ExpandFunction = std::int32_t (*)(const char* compressedName, const char* outputName);

// Longest path the function accepts, in bytes.
constexpr std::size_t MaxPathBytes = 238;

// Expands path (a name ending in ".cmp", at most 238 bytes) into the same name with ".raw" in
// place of ".cmp". Never throws: any failure answers false, and the raw data file is then
// neither made nor changed.
bool expandCompressedDataFile(const std::string& path);
// The same, answering why it failed: PathTooLong for a path over 238 bytes, BadArguments for
// one that does not end in ".cmp", else the library's result.
CmpError expandCompressedFile(const std::string& path);

// expandCompressedFile, answering what was wrong (a missing library included), empty when done.
std::string expansionProblem(const std::string& path);

// What was wrong, for the line below "Error - could not uncompress file": the error's text,
// said of the compressed data file or, for a failed write, of the raw data file beside it.
std::string expansionFailure(const std::string& path, CmpError error);

// True when the set file says "RawFileCompressed" and not "CmpToRawDone": the raw data must be
// made from the compressed data file before they can be read.
bool needsExpansion(const std::string& setFile);

enum class SetExpansion { NotNeeded, Expanded, Failed };
// The expansion step of opening a data set: when needsExpansion, expands its compressed data
// file beside it under the set's lock and then writes "CmpToRawDone" = "T". cause, when
// given, gets what was wrong after a failure.
SetExpansion expandSetIfCompressed(const std::string& setFile, std::string* cause = nullptr);

} // namespace ExpansionLibrary
