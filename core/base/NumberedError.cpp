#include "core/base/NumberedError.h"

#include <utility>

NumberedError::NumberedError(long number, std::string source, std::string description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {}
