/*
 * Stores the error number's numeric value and moves in the source and description.
 */
#include "core/base/NumberedError.h"

#include <utility>

NumberedError::NumberedError(ErrorNumber number, std::string source, std::string description)
    : number_(errorNumberValue(number)), source_(std::move(source)),
      description_(std::move(description)) {}
