#pragma once

#include <string>

// Settings files made on Windows hold single-byte Windows-1252 text; inside the program all
// text is UTF-8.
namespace Cp1252 {
std::string toUtf8(const std::string& cp1252);
// Characters that Windows-1252 cannot hold become "?", as the Windows ANSI functions do.
std::string fromUtf8(const std::string& utf8);
} // namespace Cp1252
