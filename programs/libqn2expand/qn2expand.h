#pragma once

#include <cstdint>

// The in-process expansion library libqn2expand.so.
extern "C" {

// Expands the compressed data file compressedName into outputName + ".raw". Both names are
// zero-terminated byte strings (the file system's own bytes). Answers 0 on success, else a
// CmpError value; the raw data file is replaced only by a complete, verified file.
__attribute__((visibility("default"))) std::int32_t qn2ExpandFile(const char* compressedName,
                                                                  const char* outputName);
}
