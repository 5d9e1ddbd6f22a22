#include "core/compression/ExpandedInMemory.h"

#include "core/codec/CmpFile.h"
#include "core/base/Paths.h"
#include "core/base/MemoryFiles.h"

#include <cstdint>
#include <vector>

ExpandedInMemory::~ExpandedInMemory() {
    release();
}

ExpansionLibrary::SetExpansion ExpandedInMemory::expandSet(const std::string& setFile, std::string& cause) {
    release();
    if (!ExpansionLibrary::needsExpansion(setFile)) {
        return ExpansionLibrary::SetExpansion::NotNeeded;
    }
    const std::string compressed = Paths::changeExtension(setFile, "cmp");
    std::vector<std::uint8_t> raw;
    if (const CmpError e = CmpFile::expandToMemory(compressed, raw); e != CmpError::None) {
        cause = ExpansionLibrary::expansionFailure(compressed, e);
        return ExpansionLibrary::SetExpansion::Failed;
    }
    rawFile_ = Paths::changeExtension(setFile, "raw");
    MemoryFiles::hold(rawFile_, std::string(raw.begin(), raw.end()));
    return ExpansionLibrary::SetExpansion::Expanded;
}

void ExpandedInMemory::release() {
    if (!rawFile_.empty()) {
        MemoryFiles::release(rawFile_);
        rawFile_.clear();
    }
}
