// What every command that opens a data set holds first: the set's lock, and the raw data of a
// compressed set expanded in memory.
#include "core/commandline/CommandSupport.h"
#include "core/base/Paths.h"

std::unique_ptr<SetReading> readSet(const std::string& setFile, FileLock::Mode mode) {
    auto reading = std::make_unique<SetReading>(setFile, mode);
    if (reading->expansion() == ExpansionLibrary::SetExpansion::Failed) {
        throw CommandError{ExitCode::Failed, "Error - could not uncompress file " +
                                                 Paths::changeExtension(setFile, "cmp") +
                                                 "\n" + reading->expansionFailure()};
    }
    return reading;
}
