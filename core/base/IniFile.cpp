#include "core/base/IniFile.h"

#include "core/base/AtomicFile.h"
#include "core/base/Cp1252.h"
#include "core/base/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kBom = "\xEF\xBB\xBF";

struct Line {
    std::size_t begin; // first byte of the line's text
    std::size_t end;   // one past its last byte, line end excluded
    std::size_t next;  // first byte of the following line
};

struct Parsed {
    std::string bytes;
    bool utf8 = false; // after a byte-order mark
    std::vector<Line> lines;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void trim(const std::string& s, std::size_t& b, std::size_t& e) {
    while (b < e && isBlank(s[b])) {
        ++b;
    }
    while (e > b && isBlank(s[e - 1])) {
        --e;
    }
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(const std::string& s, std::size_t b, std::size_t e, const std::string& name) {
    if (e - b != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (lower(s[b + i]) != lower(name[i])) {
            return false;
        }
    }
    return true;
}

// Only regular files are read: a FIFO would block the open or the read forever and a device
// such as /dev/zero never ends.
bool readFile(const std::string& path, std::string& out, mode_t* mode = nullptr) {
    return fileSystem().readFile(path, out, mode).done();
}

Parsed parse(std::string bytes) {
    Parsed p;
    p.bytes = std::move(bytes);
    std::size_t pos = 0;
    if (p.bytes.compare(0, kBom.size(), kBom) == 0) {
        p.utf8 = true;
        pos = kBom.size();
    }
    const std::string& s = p.bytes;
    const std::size_t n = s.size();
    // Line ends are found with memchr, each byte looked at once, as a set file can be large.
    const auto nextOf = [&s, n](char c, std::size_t from) {
        const void* hit = std::memchr(s.data() + from, c, n - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) : n;
    };
    std::size_t cr = nextOf('\r', pos);
    std::size_t lf = nextOf('\n', pos);
    while (pos < n) {
        if (cr < pos) {
            cr = nextOf('\r', pos);
        }
        if (lf < pos) {
            lf = nextOf('\n', pos);
        }
        const std::size_t e = std::min(cr, lf);
        std::size_t next = e;
        if (next < n) {
            next += (s[next] == '\r' && next + 1 < n && s[next + 1] == '\n') ? 2 : 1;
        }
        p.lines.push_back({pos, e, next});
        pos = next;
    }
    return p;
}

// Section header: "[" name "]" with the name up to the line's last "]".
bool sectionName(const std::string& s, const Line& l, std::size_t& b, std::size_t& e) {
    std::size_t lb = l.begin, le = l.end;
    trim(s, lb, le);
    if (lb >= le || s[lb] != '[') {
        return false;
    }
    std::size_t close = le;
    while (close > lb + 1 && s[close - 1] != ']') {
        --close;
    }
    if (close <= lb + 1) {
        return false;
    }
    b = lb + 1;
    e = close - 1;
    trim(s, b, e);
    return true;
}

// Key line: key before the first "=", value after it.
bool keyLine(const std::string& s, const Line& l, std::size_t& kb, std::size_t& ke, std::size_t& vb,
             std::size_t& ve) {
    std::size_t lb = l.begin, le = l.end;
    trim(s, lb, le);
    if (lb >= le || s[lb] == ';') {
        return false;
    }
    const void* at = std::memchr(s.data() + lb, '=', le - lb);
    if (!at) {
        return false;
    }
    const std::size_t eq = static_cast<std::size_t>(static_cast<const char*>(at) - s.data());
    kb = lb;
    ke = eq;
    trim(s, kb, ke);
    if (kb == ke) {
        return false;
    }
    vb = eq + 1;
    ve = le;
    trim(s, vb, ve);
    return true;
}

struct Found {
    long sectionLine = -1; // index of the header line
    long lastKeyLine = -1; // last key line of the section
    long keyLine = -1;     // the key's line
    std::size_t valueBegin = 0, valueEnd = 0;
};

// Names arrive as UTF-8; on disk they are compared in the file's own encoding.
std::string toDisk(const Parsed& p, const std::string& text) {
    return p.utf8 ? text : Cp1252::fromUtf8(text);
}

Found find(const Parsed& p, const std::string& sectionUtf8, const std::string& keyUtf8) {
    const std::string section = toDisk(p, sectionUtf8);
    const std::string key = toDisk(p, keyUtf8);
    const std::string& s = p.bytes;
    Found f;
    bool inSection = false;
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        std::size_t b, e;
        if (sectionName(s, p.lines[i], b, e)) {
            if (inSection) {
                break; // first of duplicate sections wins
            }
            if (equalsNoCase(s, b, e, section)) {
                inSection = true;
                f.sectionLine = static_cast<long>(i);
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        std::size_t kb, ke, vb, ve;
        if (keyLine(s, p.lines[i], kb, ke, vb, ve)) {
            f.lastKeyLine = static_cast<long>(i);
            if (f.keyLine < 0 && equalsNoCase(s, kb, ke, key)) {
                f.keyLine = static_cast<long>(i);
                f.valueBegin = vb;
                f.valueEnd = ve;
            }
        }
    }
    return f;
}

std::string lowerCase(const std::string& s, std::size_t b, std::size_t e) {
    std::string n = s.substr(b, e - b);
    for (char& c : n) {
        c = lower(c);
    }
    return n;
}

// A file's parse with the answer of find() for every section and key at hand: the first
// section of each name (in ASCII lower case, as on disk) with the value range of the first
// line of each key in it.
struct Index {
    Parsed parsed;
    std::unordered_map<std::string,
                       std::unordered_map<std::string, std::pair<std::size_t, std::size_t>>>
        sections;

    explicit Index(std::string bytes) : parsed(parse(std::move(bytes))) {
        const std::string& s = parsed.bytes;
        // Keys of a later section of a name already seen are never looked at.
        std::unordered_map<std::string, std::pair<std::size_t, std::size_t>>* current = nullptr;
        for (const Line& l : parsed.lines) {
            std::size_t b, e;
            if (sectionName(s, l, b, e)) {
                const auto [it, added] = sections.try_emplace(lowerCase(s, b, e));
                current = added ? &it->second : nullptr;
                continue;
            }
            std::size_t kb, ke, vb, ve;
            if (current && keyLine(s, l, kb, ke, vb, ve)) {
                current->try_emplace(lowerCase(s, kb, ke), vb, ve);
            }
        }
    }
};

// Files larger than this are parsed for each read and never kept.
constexpr std::size_t kMaxCachedBytes = 1 << 20;
constexpr std::size_t kCachedFiles = 4;

// The last files read, each with its parse. A read still reads the file and uses the parse
// again only when the file holds exactly the bytes parsed, so another writer's change is
// always seen; what it saves is splitting and searching the file once per key (an opening
// reads a hundred keys of one set file).
struct CachedFile {
    std::string path;
    std::shared_ptr<const Index> index;
};

std::vector<CachedFile>& cache() {
    thread_local std::vector<CachedFile> files;
    return files;
}

// The parse of the file as it is now, or nullptr when it cannot be read.
std::shared_ptr<const Index> indexOf(const std::string& path) {
    auto& files = cache();
    auto hit = files.end();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->path == path) {
            hit = it;
            break;
        }
    }
    std::shared_ptr<const Index> index;
    thread_local std::string bytes;
    if (!readFile(path, bytes)) {
        return nullptr;
    }
    if (hit != files.end() && hit->index->parsed.bytes == bytes) {
        index = hit->index;
    } else {
        index = std::make_shared<const Index>(bytes);
    }
    if (bytes.capacity() > kMaxCachedBytes) {
        std::string().swap(bytes);
    }
    if (hit != files.end()) {
        files.erase(hit);
    }
    if (index->parsed.bytes.size() <= kMaxCachedBytes) {
        if (files.size() >= kCachedFiles) {
            files.pop_back();
        }
        files.insert(files.begin(), CachedFile{path, index});
    }
    return index;
}

std::optional<std::string> rawValue(const std::string& path, const std::string& section,
                                    const std::string& key, bool& utf8) {
    const std::shared_ptr<const Index> index = indexOf(path);
    if (!index) {
        return std::nullopt;
    }
    const Parsed& p = index->parsed;
    utf8 = p.utf8;
    const std::string diskSection = toDisk(p, section);
    const auto sec = index->sections.find(lowerCase(diskSection, 0, diskSection.size()));
    if (sec == index->sections.end()) {
        return std::nullopt;
    }
    const std::string diskKey = toDisk(p, key);
    const auto k = sec->second.find(lowerCase(diskKey, 0, diskKey.size()));
    if (k == sec->second.end()) {
        return std::nullopt;
    }
    std::size_t b = k->second.first, e = k->second.second;
    if (e - b >= 2 && (p.bytes[b] == '"' || p.bytes[b] == '\'') && p.bytes[e - 1] == p.bytes[b]) {
        ++b;
        --e;
    }
    std::string v = p.bytes.substr(b, e - b);
    const auto nul = v.find('\0');
    if (nul != std::string::npos) {
        v.resize(nul);
    }
    return v;
}

// Cuts a UTF-8 text to at most n characters.
std::string cutUtf8(const std::string& s, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) {
                return s.substr(0, i);
            }
            ++chars;
        }
    }
    return s;
}

bool storable(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// mode unset: a new file's.
bool writeAtomically(const std::string& path, const std::string& bytes,
                     std::optional<mode_t> mode) {
    AtomicFileOptions options;
    options.mode = mode;
    // No fsync: a write per key must stay cheap, and the rename already guarantees that a
    // crash leaves the old file or the new one, never a mixture.
    options.durable = false;
    // A writable file in a folder that is not can still change.
    options.inPlaceWithoutTemporary = true;
    return fileSystem().writeFile(path, bytes, options) == 0;
}

} // namespace

namespace IniFile {

std::optional<std::string> readValue(const std::string& path, const std::string& section,
                                     const std::string& key) {
    bool utf8 = false;
    auto v = rawValue(path, section, key, utf8);
    if (!v) {
        return std::nullopt;
    }
    if (utf8) {
        return cutUtf8(*v, MaxValueLength);
    }
    if (v->size() > MaxValueLength) {
        v->resize(MaxValueLength);
    }
    return Cp1252::toUtf8(*v);
}

std::optional<std::string> readWholeValue(const std::string& path, const std::string& section,
                                          const std::string& key) {
    bool utf8 = false;
    auto v = rawValue(path, section, key, utf8);
    if (!v || utf8) {
        return v;
    }
    return Cp1252::toUtf8(*v);
}

Sections readAll(const std::string& path) {
    Sections all;
    std::string bytes;
    if (!readFile(path, bytes)) {
        return all;
    }
    const Parsed p = parse(std::move(bytes));
    const std::string& s = p.bytes;
    auto name = [&](std::size_t b, std::size_t e) {
        std::string n = s.substr(b, e - b);
        for (char& c : n) {
            c = lower(c);
        }
        return p.utf8 ? n : Cp1252::toUtf8(n);
    };
    std::map<std::string, std::string>* section = nullptr;
    for (const Line& l : p.lines) {
        std::size_t b, e;
        if (sectionName(s, l, b, e)) {
            // The first of duplicate sections wins: a later one adds nothing.
            const std::string n = name(b, e);
            section = all.count(n) ? nullptr : &all[n];
            continue;
        }
        std::size_t kb, ke, vb, ve;
        if (!section || !keyLine(s, l, kb, ke, vb, ve)) {
            continue;
        }
        const std::string key = name(kb, ke);
        if (section->count(key)) {
            continue;
        }
        if (ve - vb >= 2 && (s[vb] == '"' || s[vb] == '\'') && s[ve - 1] == s[vb]) {
            ++vb;
            --ve;
        }
        std::string v = s.substr(vb, ve - vb);
        const auto nul = v.find('\0');
        if (nul != std::string::npos) {
            v.resize(nul);
        }
        if (p.utf8) {
            v = cutUtf8(v, MaxValueLength);
        } else {
            if (v.size() > MaxValueLength) {
                v.resize(MaxValueLength);
            }
            v = Cp1252::toUtf8(v);
        }
        (*section)[key] = std::move(v);
    }
    return all;
}

long readInt(const std::string& path, const std::string& section, const std::string& key,
             long defaultValue) {
    const auto v = readValue(path, section, key);
    return v ? intOf(*v, defaultValue) : defaultValue;
}

long intOf(const std::string& value, long defaultValue) {
    const std::string* v = &value;
    if (v->empty()) {
        return defaultValue;
    }
    std::size_t i = 0;
    bool negative = false;
    if ((*v)[i] == '+' || (*v)[i] == '-') {
        negative = (*v)[i] == '-';
        ++i;
    }
    // The profile functions return a 32-bit value: longer digit runs wrap as they do there.
    std::uint32_t n = 0;
    for (; i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9'; ++i) {
        n = n * 10u + static_cast<std::uint32_t>((*v)[i] - '0');
    }
    if (negative) {
        n = 0u - n;
    }
    return static_cast<long>(static_cast<std::int32_t>(n));
}

std::vector<std::string> sectionNames(const std::string& path) {
    std::vector<std::string> names;
    const std::shared_ptr<const Index> index = indexOf(path);
    if (!index) {
        return names;
    }
    const Parsed& p = index->parsed;
    for (const Line& l : p.lines) {
        std::size_t b = 0, e = 0;
        if (sectionName(p.bytes, l, b, e)) {
            const std::string name = p.bytes.substr(b, e - b);
            names.push_back(p.utf8 ? name : Cp1252::toUtf8(name));
        }
    }
    return names;
}

bool isWritable(const std::string& path) {
    FileSystem& files = fileSystem();
    struct stat st {};
    if (!files.status(path, st)) {
        return false;
    }
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           files.access(path, W_OK);
}

bool writeValue(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value) {
    if (path.empty() || section.empty() || key.empty() || !storable(section) || !storable(key) ||
        !storable(value) || section.find(']') != std::string::npos ||
        key.find('=') != std::string::npos || key.front() == '[' || key.front() == ';') {
        return false;
    }
    std::string bytes;
    std::optional<mode_t> mode;
    bool existed = false;
    FileSystem& files = fileSystem();
    // write through a symbolic link to the file it names rather than replacing the link.
    const std::string target = files.writeTarget(path);
    if (target.empty()) {
        return false;
    }
    struct stat st {};
    if (files.status(target, st)) {
        mode_t bits = 0;
        if (!isWritable(target) || !readFile(target, bytes, &bits)) {
            return false;
        }
        mode = bits;
        existed = true;
    }
    const std::string before = bytes;
    Parsed p = parse(std::move(bytes));
    const std::string sec = toDisk(p, section);
    const std::string k = toDisk(p, key);
    const std::string v = toDisk(p, value);
    const Found f = find(p, section, key);
    std::string& s = p.bytes;
    if (f.keyLine >= 0) {
        const Line& l = p.lines[static_cast<std::size_t>(f.keyLine)];
        std::size_t kb = l.begin, ke = l.end, vb, ve;
        keyLine(s, l, kb, ke, vb, ve);
        const std::string storedKey = s.substr(kb, ke - kb);
        s.replace(l.begin, l.end - l.begin, storedKey + "=" + v);
    } else if (f.sectionLine >= 0) {
        const long after = f.lastKeyLine >= 0 ? f.lastKeyLine : f.sectionLine;
        const Line& l = p.lines[static_cast<std::size_t>(after)];
        std::string insert = k + "=" + v + "\r\n";
        if (l.next == l.end) { // last line without a line end
            insert = "\r\n" + insert;
        }
        s.insert(l.next, insert);
    } else {
        if (!s.empty() && s.back() != '\n' && s.back() != '\r') {
            s += "\r\n";
        }
        s += "[" + sec + "]\r\n" + k + "=" + v + "\r\n";
    }
    if (existed && s == before) {
        return true; // the file already holds this value
    }
    return writeAtomically(target, s, mode);
}

} // namespace IniFile
