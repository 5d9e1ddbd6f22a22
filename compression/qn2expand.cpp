/*
 * C entry points of the expansion library. Each checks its pointers, calls CmpFile and returns the
 * CmpError result as an int32, catching every exception so none reaches a C caller.
 * qn2ExpandToMemory returns its bytes in a malloc block, which the caller gives back through
 * qn2FreeExpanded.
 */
#include "compression/qn2expand.h"

#include "compression/CmpError.h"
#include "compression/CmpFile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" std::int32_t qn2ExpandFile(const char* compressedName, const char* outputName) {
    if (compressedName == nullptr || outputName == nullptr || *compressedName == '\0' ||
        *outputName == '\0') {
        return static_cast<std::int32_t>(CmpError::BadArguments);
    }
    try {
        // ".raw" is added here, so callers pass the output name without an extension.
        return static_cast<std::int32_t>(
            CmpFile::expandFile(compressedName, std::string(outputName) + ".raw"));
    } catch (...) {
        // Nothing may cross the C boundary.
        return static_cast<std::int32_t>(CmpError::CannotWrite);
    }
}

extern "C" std::int32_t qn2ExpandToMemory(const char* compressedName, unsigned char** data,
                                          std::size_t* size) {
    if (data == nullptr || size == nullptr) {
        return static_cast<std::int32_t>(CmpError::BadArguments);
    }
    *data = nullptr;
    *size = 0;
    if (compressedName == nullptr || *compressedName == '\0') {
        return static_cast<std::int32_t>(CmpError::BadArguments);
    }
    try {
        std::vector<std::uint8_t> raw;
        if (const CmpError e = CmpFile::expandToMemory(compressedName, raw); e != CmpError::None) {
            return static_cast<std::int32_t>(e);
        }
        // malloc, so that no C++ allocator crosses the C boundary; never 0 bytes.
        auto* out = static_cast<unsigned char*>(std::malloc(raw.empty() ? 1 : raw.size()));
        if (out == nullptr) {
            return static_cast<std::int32_t>(CmpError::TooLarge);
        }
        if (!raw.empty()) {
            std::memcpy(out, raw.data(), raw.size());
        }
        *data = out;
        *size = raw.size();
        return static_cast<std::int32_t>(CmpError::None);
    } catch (...) {
        // Exceptions, such as a failed vector allocation inside CmpFile, are also answered with
        // TooLarge.
        return static_cast<std::int32_t>(CmpError::TooLarge);
    }
}

extern "C" void qn2FreeExpanded(unsigned char* data) {
    std::free(data);
}
