// expandv CONFIG-FILE: the compression program. Converts the file named by "source" of section
// "Compression" of the settings file into the one named by "target": a ".raw" source and a
// ".cmp" target compress, a ".cmp" source and a ".raw" target expand. Writes "Error" and then
// "Done" into the same section. Exit codes: 0 converted, 1 failed, 2 bad usage.
#include "compression/CmpError.h"
#include "compression/CmpFile.h"
#include "settings/iniFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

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
    CmpError result = CmpError::BadArguments;
    try {
        const std::string source = iniFunctions::sGetIniStr(config, Section, "source", "");
        const std::string target = iniFunctions::sGetIniStr(config, Section, "target", "");
        if (source.empty() || target.empty() || source == target) {
            result = CmpError::BadArguments;
        } else if (endsWith(source, ".raw") && endsWith(target, ".cmp")) {
            result = CmpFile::compressFile(source, target);
        } else if (endsWith(source, ".cmp") && endsWith(target, ".raw")) {
            result = CmpFile::expandFile(source, target);
        }
        if (result != CmpError::None) {
            std::fprintf(stderr, "expandv: %s -> %s: %s\n", source.c_str(), target.c_str(),
                         sCmpErrorText(result));
        }
        // "Error" before "Done": whoever waits for "Done" then reads this run's result.
        iniFunctions::WriteIniStr(config, Section, "Error",
                                  result == CmpError::None ? "False" : "True");
        iniFunctions::WriteIniStr(config, Section, "Done", "True");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "expandv: %s\n", e.what());
        return 1;
    }
    return result == CmpError::None ? 0 : 1;
}
