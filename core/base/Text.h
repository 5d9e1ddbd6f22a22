#pragma once

#include <string>

// Text comparisons of the system's names (extensions, keys, kinds) in ASCII, without regard to
// case and without the locale.
namespace Text {

std::string lowerCase(std::string text);
bool equalsIgnoringCase(const std::string& a, const std::string& b);
bool endsWithIgnoringCase(const std::string& text, const std::string& suffix);
bool startsWith(const std::string& text, const std::string& prefix);

} // namespace Text
