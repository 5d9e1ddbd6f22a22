/*
 * Expands a compressed data set's raw data into memory and holds them as a HeldFile under the raw
 * data file's name, so nothing is written beside the set. expandSet drops whatever was held,
 * checks the set file's flags through ExpansionLibrary::needsExpansion, expands the ".cmp" file
 * beside the set file with CmpFile::expandToMemory, and on failure gets its text from
 * ExpansionLibrary::expansionFailure. The destructor and release both drop the held file.
 */
#include "core/compression/ExpandedInMemory.h"

#include "core/base/HeldFile.h"
#include "core/base/Paths.h"
#include "core/codec/CmpFile.h"

#include <cstdint>
#include <vector>

ExpandedInMemory::ExpandedInMemory() = default;

ExpandedInMemory::~ExpandedInMemory() {
    release();
}

ExpansionLibrary::SetExpansion ExpandedInMemory::expandSet(const std::string& setFile,
                                                           std::string& cause) {
    // Released first, so a call that answers NotNeeded or Failed leaves nothing held from an
    // earlier set.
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
    // The expanded bytes become the HeldFile's contents, named like the set file with the "raw"
    // extension.
    rawFile_ = std::make_unique<HeldFile>(Paths::changeExtension(setFile, "raw"),
                                          std::string(raw.begin(), raw.end()));
    return ExpansionLibrary::SetExpansion::Expanded;
}

void ExpandedInMemory::release() {
    rawFile_.reset();
}
