/*
 * Checks a set file before it is read: that it is a regular, non-empty, readable file, that a
 * settings key holds a finite number, and which Event sections it has. Each failure throws
 * NumberedError with a message naming the file, key or section.
 */
#include "core/dataset/SetFileChecks.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileSystem.h"
#include "core/base/IniFile.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/SettingsValues.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace {

// Why a required key cannot be used, or empty when it holds a number.
std::string numberKeyProblem(const std::string& setFile, const std::string& section,
                             const std::string& key) {
    // A key counts as no number when its text does not parse, and also when it parses to infinity
    // or NaN.
    std::string text;
    bool found = false;
    SettingsValues::getIniStrCheckFound(setFile, section, key, text, found);
    if (!found) {
        return "The key \"" + key + "\" is missing from section [" + section + "] of " + setFile;
    }
    double v = 0;
    SettingsValues::parseDoubleCheckFound(text, v, found);
    if (!found || !std::isfinite(v)) {
        return "The key \"" + key + "\" of section [" + section + "] of " + setFile +
               " is not a number: \"" + text + "\"";
    }
    return {};
}

} // namespace

namespace SetFileChecks {

void checkSetFile(const std::string& path) {
    const std::string notRegular = Paths::notRegularProblem(path);
    if (!notRegular.empty()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet, notRegular);
    }
    FileSystem& files = fileSystem();
    struct stat st {};
    if (!files.status(path, st)) {
        throw NumberedError(ErrorNumber::FileNotFound, ErrorSource::DataSet,
                            "The set file " + path + " does not exist");
    }
    // An empty set file is reported with the same error number as a missing one.
    if (st.st_size == 0) {
        throw NumberedError(ErrorNumber::FileNotFound, ErrorSource::DataSet,
                            "The set file " + path + " is empty");
    }
    if (!files.access(path, R_OK)) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet,
                            "The set file " + path + " cannot be read");
    }
}

void requireNumber(const std::string& setFile, const std::string& section, const std::string& key) {
    if (const std::string problem = numberKeyProblem(setFile, section, key); !problem.empty()) {
        throw NumberedError(ErrorNumber::StringNotFound, ErrorSource::SetFile, problem);
    }
}

long lastEventSection(const std::string& setFile) {
    long last = 0;
    for (const std::string& name : IniFile::sectionNames(setFile)) {
        // Only "Event" in one of three spellings, followed by 1 to 9 digits, counts. "Event12"
        // gives 12, while "EvEnt3", "Event" and "Event1a" are skipped. Nine digits stay below
        // 2^31, so stol cannot overflow.
        if (name.size() > 5 && name.size() <= 5 + 9 &&
            (name.compare(0, 5, "Event") == 0 || name.compare(0, 5, "event") == 0 ||
             name.compare(0, 5, "EVENT") == 0) &&
            name.find_first_not_of("0123456789", 5) == std::string::npos) {
            last = std::max(last, std::stol(name.substr(5)));
        }
    }
    return last;
}

} // namespace SetFileChecks
