#pragma once

#include "core/base/NumberedError.h"

// What read() gives, or fallback where it raises a NumberedError: the settings readers' way of
// saying a key is missing or unreadable, which the "with default" readers take as the default.
template <typename T, typename Read> T valueOr(T fallback, Read read) {
    try {
        return read();
    } catch (const NumberedError&) {
        return fallback;
    }
}
