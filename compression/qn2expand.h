#pragma once

#include <cstddef>
#include <cstdint>

// The in-process expansion library libqn2expand.so.
extern "C" {

// Expands the compressed data file compressedName into outputName + ".raw". Both names are
// zero-terminated byte strings (the file system's own bytes). Answers 0 on success, else a
// CmpError value; the raw data file is replaced only by a complete, verified file.
__attribute__((visibility("default"))) std::int32_t qn2ExpandFile(const char* compressedName,
                                                                  const char* outputName);

// Expands the compressed data file compressedName into memory, writing nothing: on success
// (0) *data holds the *size bytes of the raw data file, to be freed with qn2FreeExpanded;
// otherwise *data is null and the answer a CmpError value.
__attribute__((visibility("default"))) std::int32_t
qn2ExpandToMemory(const char* compressedName, unsigned char** data, std::size_t* size);
__attribute__((visibility("default"))) void qn2FreeExpanded(unsigned char* data);
}
