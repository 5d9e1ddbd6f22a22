#pragma once

#include <cstdint>
#include <string>

// In-process expansion of compressed data files through the expansion library.
namespace Exp64 {

// The library's expansion function: compressed name, output name without ".cmp"; 0 on success.
using ExpandFunction = std::int32_t (*)(const char* compressedName, const char* outputName);

// Longest path the function accepts, in bytes.
constexpr std::size_t MaxPathBytes = 238;

// Expands path (a name ending in ".cmp", at most 238 bytes) into the same name with ".raw" in
// place of ".cmp". Never throws: any failure answers false, and the raw data file is then
// neither made nor changed.
bool ExpandCompressedDataFile(const std::string& path);

// Replaces the library's function (tests); nullptr restores it.
void SetExpandFunction(ExpandFunction function);

enum class SetExpansion { NotNeeded, Expanded, Failed };
// The expansion step of opening a data set: when the set file says "RawFileCompressed" and
// not "CmpToRawDone", expands its compressed data file and then writes "CmpToRawDone" = "T".
SetExpansion ExpandSetIfCompressed(const std::string& setFile);

} // namespace Exp64
