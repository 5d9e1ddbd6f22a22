#pragma once

#include <string>
#include <vector>

// Comma-separated text as spreadsheets read it: fields with a comma, quote, line break or
// leading or trailing blank are quoted, quotes doubled; lines end in CR LF.
namespace BatchCsv {
std::string field(const std::string& text);
std::string line(const std::vector<std::string>& fields);
} // namespace BatchCsv
