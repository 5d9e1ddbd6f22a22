/*
 * Rejects null or empty names, then expands the compressed file into outputName plus ".raw" and
 * returns the CmpError code as an integer; any exception is answered with CannotWrite so none
 * escapes through the C interface.
 */
#include "programs/libqn2expand/qn2expand.h"

#include "core/codec/CmpError.h"
#include "core/codec/CmpFile.h"

#include <string>

extern "C" std::int32_t qn2ExpandFile(const char* compressedName, const char* outputName) {
    if (compressedName == nullptr || outputName == nullptr || *compressedName == '\0' ||
        *outputName == '\0') {
        return static_cast<std::int32_t>(CmpError::BadArguments);
    }
    try {
        return static_cast<std::int32_t>(
            CmpFile::expandFile(compressedName, std::string(outputName) + ".raw"));
    } catch (...) { // edge: nothing may cross the C boundary
        return static_cast<std::int32_t>(CmpError::CannotWrite);
    }
}
