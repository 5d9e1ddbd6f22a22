#pragma once

#include "core/base/NumberedError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Runs f and expects a NumberedError of that number and source, with that description unless
// the description given is empty.
inline void expectNumberedError(const std::function<void()>& f, long number,
                                const std::string& source, const std::string& description) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << number << " " << description;
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.source(), source);
        if (!description.empty()) {
            EXPECT_EQ(e.description(), description);
        }
    }
}

// Runs f and expects a NumberedError of that number and source that says what went wrong.
inline void expectExplainedError(const std::function<void()>& f, long number,
                                 const std::string& source) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << number;
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), number);
        EXPECT_EQ(e.source(), source);
        EXPECT_FALSE(e.description().empty());
    }
}
