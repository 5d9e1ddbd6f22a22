/*
 * Expands a data set's compressed file into memory and registers the bytes with MemoryFiles under
 * the set's ".raw" name, writing no file. The name is remembered and released on the next
 * expandSet, on release or on destruction.
 */
#include "compression/ExpandedInMemory.h"

#include "compression/CmpFile.h"
#include "settings/File_Utils.h"
#include "settings/MemoryFiles.h"

#include <cstdint>
#include <vector>

ExpandedInMemory::~ExpandedInMemory() {
    release();
}

Exp64::SetExpansion ExpandedInMemory::expandSet(const std::string& setFile, std::string& rsCause) {
    // Drops any earlier hold first, so one object never holds two sets.
    release();
    if (!Exp64::bNeedsExpansion(setFile)) {
        return Exp64::SetExpansion::NotNeeded;
    }
    const std::string compressed = File_Utils::sChangeExtension(setFile, "cmp");
    std::vector<std::uint8_t> raw;
    if (const CmpError e = CmpFile::expandToMemory(compressed, raw); e != CmpError::None) {
        rsCause = Exp64::sExpansionFailure(compressed, e);
        return Exp64::SetExpansion::Failed;
    }
    rawFile_ = File_Utils::sChangeExtension(setFile, "raw");
    MemoryFiles::Hold(rawFile_, std::string(raw.begin(), raw.end()));
    return Exp64::SetExpansion::Expanded;
}

void ExpandedInMemory::release() {
    if (!rawFile_.empty()) {
        MemoryFiles::Release(rawFile_);
        rawFile_.clear();
    }
}
