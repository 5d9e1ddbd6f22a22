#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Our own reader and writer of sectioned key-value files, behaving as the Windows profile
// functions do for the files this system writes and for files edited by hand on Windows:
//  - section and key names match without regard to ASCII letter case;
//  - blanks around section names, keys and values are trimmed, and a value enclosed in one
//    matching pair of double or single quotes loses them;
//  - the first of duplicate sections or keys wins; lines starting with ";" and lines without
//    "=" hold no key; text before the first section belongs to no section;
//  - CR, LF and CRLF are read as line ends, CRLF is written;
//  - text on disk is Windows-1252 (or UTF-8 after a byte-order mark) and UTF-8 in the program.
// Every call reads or writes the file; a read parses it again only when its bytes changed.
namespace IniFile {

// Longest value a read returns; longer values are cut.
constexpr std::size_t MaxValueLength = 707;

// The value, or nothing when the file, the section or the key is absent.
std::optional<std::string> readValue(const std::string& path, const std::string& section,
                                     const std::string& key);

// The value as readValue answers it but whole, however long: for the values whose length is
// the user's to choose (a data set's comment). Every other value keeps the cut.
std::optional<std::string> readWholeValue(const std::string& path, const std::string& section,
                                          const std::string& key);

// Every value of the file in one read, as readValue answers them one by one: sections and
// keys by their names in ASCII lower case. Empty when the file cannot be read. For files read
// whole (a plot file of a thousand annotations), where one readValue per key would read the
// file a thousand times.
using Sections = std::map<std::string, std::map<std::string, std::string>>;
Sections readAll(const std::string& path);
// The integer rule of readInt applied to a value read already.
long intOf(const std::string& value, long defaultValue);

// Integer read of the profile functions: optional sign and the leading decimal digits of the
// value ("  42abc" gives 42, "B" gives 0); an absent key or an empty value gives the default.
long readInt(const std::string& path, const std::string& section, const std::string& key,
             long defaultValue);

// Sets the key's value: replaces its line, or adds the key after the last key of its section,
// or adds the section at the end of the file, or creates the file. The file is replaced
// atomically (temporary file in the same folder, then rename), so a crash or a full disk never
// leaves it half-written; when no temporary file can be made beside an existing file that can
// itself be written (a folder that cannot be written, a name too long for the temporary
// name), the file is rewritten in place instead. Answers false, leaving the file untouched,
// when the file is read-only or cannot be created, or a name or value cannot be stored (line
// breaks, NUL, "=" in a key, "]" in a section name).
bool writeValue(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value);

// The names of the file's sections in file order, as written (empty when the file is absent).
std::vector<std::string> sectionNames(const std::string& path);

// True when the file exists and may be changed: a file without any write permission bit
// counts as read-only even for the superuser, as a read-only file does on Windows.
bool isWritable(const std::string& path);

} // namespace IniFile
