#pragma once

#include "core/base/ErrorNumber.h"

#include <exception>
#include <string>

// The error triple that data classes raise: a number, the source that raised it and a
// description. Windows and the qn2 tool catch it at their edge and show its text.
class NumberedError : public std::exception {
public:
    NumberedError(ErrorNumber number, std::string source, std::string description);

    long number() const noexcept { return number_; }
    bool is(ErrorNumber number) const noexcept { return number_ == errorNumberValue(number); }
    const std::string& source() const noexcept { return source_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    long number_;
    std::string source_;
    std::string description_;
};
