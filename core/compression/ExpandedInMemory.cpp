#include "core/compression/ExpandedInMemory.h"

#include "core/codec/CmpFile.h"
#include "core/base/Paths.h"
#include "core/base/MemoryFiles.h"

#include <cstdint>
#include <vector>

ExpandedInMemory::~ExpandedInMemory() {
    release();
}

ExpansionLibrary::SetExpansion ExpandedInMemory::expandSet(const std::string& setFile, std::string& rsCause) {
    release();
    if (!ExpansionLibrary::bNeedsExpansion(setFile)) {
        return ExpansionLibrary::SetExpansion::NotNeeded;
    }
    const std::string compressed = Paths::sChangeExtension(setFile, "cmp");
    std::vector<std::uint8_t> raw;
    if (const CmpError e = CmpFile::expandToMemory(compressed, raw); e != CmpError::None) {
        rsCause = ExpansionLibrary::sExpansionFailure(compressed, e);
        return ExpansionLibrary::SetExpansion::Failed;
    }
    rawFile_ = Paths::sChangeExtension(setFile, "raw");
    MemoryFiles::Hold(rawFile_, std::string(raw.begin(), raw.end()));
    return ExpansionLibrary::SetExpansion::Expanded;
}

void ExpandedInMemory::release() {
    if (!rawFile_.empty()) {
        MemoryFiles::Release(rawFile_);
        rawFile_.clear();
    }
}
