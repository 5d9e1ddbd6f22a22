#pragma once

#include <string>

// What a data set's opening checks of its set file before it reads it, so that a bad file is
// named with its cause instead of failing somewhere in the reading.
namespace SetFileChecks {

// The set file must be a regular file with something in it that can be read: a FIFO or a link
// to a device would block the opening or never end. Throws NumberedError (FileNotFound,
// FileAccess) naming the file.
void checkSetFile(const std::string& path);

// Throws NumberedError (StringNotFound, source SetFile) saying why the key cannot be used when
// it is missing or holds no finite number.
void requireNumber(const std::string& setFile, const std::string& section, const std::string& key);

// The highest N of the set file's "Event" + N sections (0 when there is none).
long lastEventSection(const std::string& setFile);

} // namespace SetFileChecks
