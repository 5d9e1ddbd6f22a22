/*
 * Reads the cells of a workbook's first worksheet with only zlib and string searches. readZipEntry
 * finds the zip's end record, walks the central directory to the named part, and returns it stored
 * or inflated. readFirstSheet reads the sheet part, and also the shared-string part when any cell
 * refers to it. It then scans each cell tag for its reference, type and value. Any part it cannot
 * find or read throws std::runtime_error.
 */
#include "tests/core/analysis/XlsxSheet.h"

#include "tests/support/TempDir.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// Reads a little-endian number of 1 to 4 bytes starting at at. It goes from the last byte down, so
// the bytes 0x50 0x4B 0x05 0x06 give 0x06054B50. Reading past the end throws.
std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    if (at + static_cast<std::size_t>(bytes) > b.size()) {
        throw std::runtime_error("zip: truncated");
    }
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// Window bits of -15 select raw deflate data without a zlib header, which is how zip stores a
// part. The whole output is sized in advance and inflated in one call. Anything but a finished
// stream of exactly expected bytes throws.
std::string inflateRaw(const std::string& in, std::size_t expected) {
    std::string out(expected, '\0');
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        throw std::runtime_error("zlib: init");
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != expected) {
        throw std::runtime_error("zlib: bad deflate data");
    }
    return out;
}

// Only the five named XML entities are replaced; any other "&" sequence, numeric references
// included, is copied as it stands.
std::string unescape(const std::string& s) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& e : entities) {
                const std::string name = e.first;
                if (s.compare(i, name.size(), name) == 0) {
                    out += e.second;
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out += s[i++];
        }
    }
    return out;
}

std::string attribute(const std::string& tag, const std::string& name) {
    // The leading space keeps a short name such as "t" from matching the end of another
    // attribute's name. The start skips the space, the "=" and the opening quote.
    const auto at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
}

// Text of every <t> element inside xml (an <si> or <is> element).
std::string joinedText(const std::string& xml) {
    std::string out;
    for (auto p = xml.find("<t"); p != std::string::npos; p = xml.find("<t", p + 1)) {
        // Skips elements whose names only begin with "t".
        if (xml[p + 2] != '>' && xml[p + 2] != ' ') {
            continue;
        }
        const auto open = xml.find('>', p);
        const auto close = xml.find("</t>", open);
        // The runs of a rich-text string are joined in order.
        out += unescape(xml.substr(open + 1, close - open - 1));
    }
    return out;
}

} // namespace

std::string readZipEntry(const std::string& zipPath, const std::string& entryName) {
    const std::string zip = readBytes(zipPath);
    if (zip.size() < 22) {
        throw std::runtime_error("zip: too short");
    }
    std::size_t eocd = std::string::npos;
    // The end record is at least 22 bytes, so the search starts at the last place it can begin and
    // goes back over any trailing zip comment.
    for (std::size_t i = zip.size() - 22 + 1; i-- > 0;) {
        if (le(zip, i, 4) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd == std::string::npos) {
        throw std::runtime_error("zip: no end record");
    }
    // Byte 10 of the end record holds the entry count and byte 16 the offset of the central
    // directory.
    const std::uint32_t entries = le(zip, eocd + 10, 2);
    std::size_t p = le(zip, eocd + 16, 4);
    for (std::uint32_t e = 0; e < entries; ++e) {
        if (le(zip, p, 4) != 0x02014b50) {
            throw std::runtime_error("zip: bad central directory");
        }
        const std::uint32_t method = le(zip, p + 10, 2);
        const std::uint32_t packed = le(zip, p + 20, 4);
        const std::uint32_t size = le(zip, p + 24, 4);
        const std::uint32_t nameLen = le(zip, p + 28, 2);
        const std::uint32_t extraLen = le(zip, p + 30, 2);
        const std::uint32_t commentLen = le(zip, p + 32, 2);
        const std::uint32_t local = le(zip, p + 42, 4);
        const std::string name = zip.substr(p + 46, nameLen);
        if (name == entryName) {
            // The local header repeats the name and extra lengths, which may differ from the
            // central ones, so the data offset is worked out from the local header's own fields.
            const std::size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
            const std::string raw = zip.substr(data, packed);
            // Method 0 is stored as is; method 8 is deflate.
            if (method == 0) {
                return raw;
            }
            if (method == 8) {
                return inflateRaw(raw, size);
            }
            throw std::runtime_error("zip: unknown method");
        }
        // Each central entry is 46 fixed bytes followed by its name, extra field and comment.
        p += 46 + nameLen + extraLen + commentLen;
    }
    throw std::runtime_error("zip: no entry " + entryName);
}

std::map<std::string, XlsxCell> readFirstSheet(const std::string& xlsxPath) {
    const std::string sheet = readZipEntry(xlsxPath, "xl/worksheets/sheet1.xml");
    std::vector<std::string> shared;
    // The shared-string part is read only when some cell has type "s". A cell's index is the
    // position of its <si> element in that part.
    if (sheet.find("t=\"s\"") != std::string::npos) {
        const std::string sst = readZipEntry(xlsxPath, "xl/sharedStrings.xml");
        for (auto p = sst.find("<si>"); p != std::string::npos; p = sst.find("<si>", p + 1)) {
            shared.push_back(joinedText(sst.substr(p, sst.find("</si>", p) - p)));
        }
    }
    std::map<std::string, XlsxCell> cells;
    // The trailing space matches cell tags only, not other tags whose names begin with "c".
    for (auto p = sheet.find("<c "); p != std::string::npos; p = sheet.find("<c ", p + 1)) {
        const auto tagEnd = sheet.find('>', p);
        const std::string tag = sheet.substr(p, tagEnd - p + 1);
        if (tag[tag.size() - 2] == '/') {
            continue; // an empty, formatted cell
        }
        const auto close = sheet.find("</c>", tagEnd);
        const std::string body = sheet.substr(tagEnd + 1, close - tagEnd - 1);
        const std::string type = attribute(tag, "t");
        XlsxCell cell;
        if (type == "inlineStr") {
            cell.isText = true;
            cell.text = joinedText(body);
        } else {
            const auto v = body.find("<v>");
            // Number cells and any other type keep their stored digits in text and the parsed
            // value in number.
            const std::string value = body.substr(v + 3, body.find("</v>", v) - v - 3);
            if (type == "s") {
                cell.isText = true;
                cell.text = shared.at(std::stoul(value));
            } else if (type == "str") {
                cell.isText = true;
                cell.text = unescape(value);
            } else {
                cell.text = value;
                cell.number = std::strtod(value.c_str(), nullptr);
            }
        }
        // Cells are keyed by their "r" reference, for example "B7".
        cells[attribute(tag, "r")] = cell;
    }
    return cells;
}
