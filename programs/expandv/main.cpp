// expandv CONFIG-FILE: the compression program. Converts the file named by "source" of section
// "Compression" of the settings file into the one named by "target": a ".raw" source and a
// ".cmp" target compress, a ".cmp" source and a ".raw" target expand. Writes "Error" and then
// "Done" into the same section. Exit codes: 0 converted, 1 failed (the reason on standard
// error), 2 bad usage. A settings file that is missing or cannot be written is never made or
// converted for: whoever waits for "Done" would wait in vain.
#include "core/codec/CmpError.h"
#include "core/codec/CmpFile.h"
#include "core/base/IniFile.h"
#include "core/base/SettingsValues.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

const char* const Section = "Compression";

bool endsWith(const std::string& name, const char* ext) {
    const std::string e(ext);
    if (name.size() < e.size()) {
        return false;
    }
    return std::equal(e.begin(), e.end(), name.end() - long(e.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: expandv CONFIG-FILE\n");
        return 2;
    }
    const std::string config = argv[1];
    struct stat st {};
    if (::stat(config.c_str(), &st) != 0) {
        std::fprintf(stderr, "expandv: %s: %s\n", config.c_str(), std::strerror(errno));
        return 1;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "expandv: %s: not a regular file\n", config.c_str());
        return 1;
    }
    if (!IniFile::isWritable(config)) {
        std::fprintf(
            stderr, "expandv: %s cannot be written: \"Error\" and \"Done\" could not be reported\n",
            config.c_str());
        return 1;
    }
    CmpError result = CmpError::BadArguments;
    try {
        const std::string source = SettingsValues::getIniStr(config, Section, "source", "");
        const std::string target = SettingsValues::getIniStr(config, Section, "target", "");
        if (source.empty() || target.empty() || source == target) {
            result = CmpError::BadArguments;
        } else if (endsWith(source, ".raw") && endsWith(target, ".cmp")) {
            result = CmpFile::compressFile(source, target);
        } else if (endsWith(source, ".cmp") && endsWith(target, ".raw")) {
            result = CmpFile::expandFile(source, target);
        }
        if (result != CmpError::None) {
            std::fprintf(stderr, "expandv: %s -> %s: %s\n", source.c_str(), target.c_str(),
                         cmpErrorText(result));
        }
        // "Error" before "Done": whoever waits for "Done" then reads this run's result.
        if (!IniFile::writeValue(config, Section, "Error",
                                 result == CmpError::None ? "False" : "True") ||
            !IniFile::writeValue(config, Section, "Done", "True")) {
            std::fprintf(stderr,
                         "expandv: %s cannot be written: the result could not be reported\n",
                         config.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "expandv: %s\n", e.what());
        return 1;
    }
    return result == CmpError::None ? 0 : 1;
}
