#pragma once

#include <exception>
#include <string>

// The error triple that data classes raise: a number, the source that raised it and a
// description. Windows and the qn2 tool catch it at their edge and show its text.
class NumberedError : public std::exception {
public:
    NumberedError(long number, std::string source, std::string description);

    long number() const noexcept { return number_; }
    const std::string& source() const noexcept { return source_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    long number_;
    std::string source_;
    std::string description_;
};

// Numbers of the run-time faults of arithmetic, as error messages and callers know them.
namespace ErrorNumbers {
constexpr long Overflow = 6;
constexpr long DivisionByZero = 11;
} // namespace ErrorNumbers
