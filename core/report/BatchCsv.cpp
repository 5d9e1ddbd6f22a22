/*
 * field quotes a value only when a comma, quote, CR, LF or a blank at either end would change how
 * it reads, doubling each quote inside: a"b becomes "a""b", and an empty value stays empty. line
 * joins such fields with commas and ends with CR LF.
 */
#include "core/report/BatchCsv.h"

namespace BatchCsv {

std::string field(const std::string& text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + '"';
}

std::string line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += field(fields[i]);
    }
    return line + "\r\n";
}

} // namespace BatchCsv
