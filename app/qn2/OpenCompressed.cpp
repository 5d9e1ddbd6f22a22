// What every command that opens a data set holds first: the set's lock, and the raw data of a
// compressed set expanded in memory.
#include "app/qn2/CommandSupport.h"
#include "settings/File_Utils.h"

std::unique_ptr<SetReading> readSet(const std::string& setFile, FileLock::Mode mode) {
    auto reading = std::make_unique<SetReading>(setFile, mode);
    if (reading->expansion() == Exp64::SetExpansion::Failed) {
        throw CommandError{ExitCode::Failed, "Error - could not uncompress file " +
                                                 File_Utils::sChangeExtension(setFile, "cmp") +
                                                 "\n" + reading->sExpansionFailure()};
    }
    return reading;
}
