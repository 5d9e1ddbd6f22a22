/*
 * Converts between single-byte Windows-1252 text and UTF-8. Bytes below 0x80 pass through, 0x80 to
 * 0x9F go through the table, and 0xA0 to 0xFF equal their code points. The reverse decodes each
 * UTF-8 sequence and maps the code point back by the same rules.
 */
#include "core/base/Cp1252.h"

#include <cstdint>

namespace {

// 0x80..0x9F; the five unassigned bytes map to the C1 control of the same number, as
// Windows' own conversion does, so that every byte survives a round trip.
const char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One to three bytes suffice, because each value passed comes from a byte or from the table and is
// below 0x10000.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points below 0x80 or from 0xA0 to 0xFF map to the same byte. Others are looked up in the
// table, and any not found, such as every four-byte UTF-8 character, become '?'.
char toByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

} // namespace

namespace Cp1252 {

std::string toUtf8(const std::string& cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (char ch : cp1252) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else if (b < 0xA0) {
            appendUtf8(out, kHigh[b - 0x80]);
        } else {
            appendUtf8(out, b);
        }
    }
    return out;
}

std::string fromUtf8(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += utf8[i++];
            continue;
        }
        // The lead byte picks the length: C2 to DF give two, E0 to EF three and F0 to F7 four;
        // continuation bytes and C0 or C1 give 0, no valid start.
        int len = (b >= 0xF0 && b < 0xF8) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC2 && b < 0xE0) ? 2 : 0;
        // Without this, bytes F8 and above would fall into the three-byte branch.
        if (b >= 0xF8) {
            len = 0;
        }
        char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // A truncated or malformed sequence yields one '?' and advances one byte, so the bytes
        // after it are tried again: "\xC3A" gives "?A".
        bool ok = len != 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            const auto cb = static_cast<unsigned char>(utf8[i + k]);
            ok = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out += toByte(c);
        i += len;
    }
    return out;
}

} // namespace Cp1252
