/*
 * Case-blind comparisons done byte by byte: each character is cast to unsigned char before
 * std::tolower, and endsWithIgnoringCase reuses equalsIgnoringCase on the text's tail.
 */
#include "core/base/Text.h"

#include <algorithm>
#include <cctype>

namespace Text {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    // The size check comes first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool endsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    // compare stops at the text's end, so a prefix longer than the text never matches; an empty
    // prefix always matches.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace Text
