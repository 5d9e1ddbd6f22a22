#pragma once

#include "core/compression/ExpandedInMemory.h"
#include "core/base/FileLock.h"

#include <memory>
#include <string>

// What a reader of a data set holds from before its opening to after its last result, so that
// all it reports describes one state of the set and it writes nothing: the set file's lock,
// shared (an edit in another process waits for the reader, and the reader for an edit going
// on), or exclusive for a command that goes on to edit; and, for a compressed set not yet
// expanded, its raw data expanded in memory. A set file that is missing or not a regular file
// is not locked (its opening fails and says why).
class SetReading {
public:
    explicit SetReading(const std::string& setFile, FileLock::Mode mode = FileLock::Mode::Shared);
    ~SetReading();
    SetReading(const SetReading&) = delete;
    SetReading& operator=(const SetReading&) = delete;

    // Failed when the compressed data file could not be expanded (the opening then cannot read
    // the samples); expansionFailure says why.
    ExpansionLibrary::SetExpansion expansion() const { return expansion_; }
    const std::string& expansionFailure() const { return cause_; }

private:
    std::unique_ptr<FileLock> lock_;
    ExpandedInMemory expanded_;
    ExpansionLibrary::SetExpansion expansion_ = ExpansionLibrary::SetExpansion::NotNeeded;
    std::string cause_;
};
