#pragma once

#include "core/compression/ExpansionLibrary.h"

#include <memory>
#include <string>

class HeldFile;

// The raw data of a compressed data set expanded in memory and served in place of its raw data
// file (HeldFile) while the object lives, so that the set is read without writing anything
// to its folder: by the commands that only read, and from a folder that cannot be written.
class ExpandedInMemory {
public:
    ExpandedInMemory();
    ~ExpandedInMemory();
    ExpandedInMemory(const ExpandedInMemory&) = delete;
    ExpandedInMemory& operator=(const ExpandedInMemory&) = delete;

    // When the set file says its raw data are compressed and not yet expanded
    // (ExpansionLibrary::needsExpansion), expands its compressed data file and holds the result
    // under the raw data file's name until the object goes: Expanded, or Failed with what was wrong
    // in cause. NotNeeded otherwise, holding nothing. Never throws but for memory.
    ExpansionLibrary::SetExpansion expandSet(const std::string& setFile, std::string& cause);
    // Stops serving the raw data from memory.
    void release();
    bool held() const { return rawFile_ != nullptr; }

private:
    std::unique_ptr<HeldFile> rawFile_;
};
