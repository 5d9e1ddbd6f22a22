// The expansion step every command that opens a data set runs first, as the open-set dialog does.
#include "app/qn2/CommandSupport.h"
#include "compression/Exp64.h"
#include "settings/File_Utils.h"

void expandIfCompressed(const std::string& setFile) {
    if (Exp64::ExpandSetIfCompressed(setFile) == Exp64::SetExpansion::Failed) {
        throw CommandError{ExitCode::Failed, "Error - could not uncompress file " +
                                                 File_Utils::sChangeExtension(setFile, "cmp")};
    }
}
