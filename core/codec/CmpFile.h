#pragma once

#include "core/codec/CmpError.h"

#include <cstdint>
#include <string>
#include <vector>

// Conversions between a raw data file and a compressed data file on disk. The target is
// written under a temporary name in its own folder and renamed over the final name only once
// it is complete and verified, so a failure never leaves a damaged or partial target behind
// and the source is never touched.
namespace CmpFile {

// raw data file -> compressed data file. The compressed data are expanded again in memory and
// compared with the source before the target is written.
CmpError compressFile(const std::string& source, const std::string& target);
// compressed data file -> raw data file, checked for size and checksum before it is written.
CmpError expandFile(const std::string& source, const std::string& target);
// compressed data file -> its raw data in memory, checked as above; nothing is written. raw is
// empty unless the answer is CmpError::None. Anything but a regular file is refused at once
// (NotAFile), without waiting on a pipe.
CmpError expandToMemory(const std::string& source, std::vector<std::uint8_t>& raw);

} // namespace CmpFile
