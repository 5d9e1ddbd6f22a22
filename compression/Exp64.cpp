#include "compression/Exp64.h"

#include "compression/qn2expand.h"
#include "settings/File_Utils.h"
#include "settings/IniFile.h"
#include "settings/iniFunctions.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Exp64 {

namespace {

ExpandFunction expandFunction = &qn2ExpandFile;

bool endsWithCmp(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".cmp";
}

} // namespace

void SetExpandFunction(ExpandFunction function) {
    expandFunction = function != nullptr ? function : &qn2ExpandFile;
}

bool ExpandCompressedDataFile(const std::string& path) {
    try {
        // Only the extension goes: a ".cmp" inside a folder name stays where it is.
        if (!endsWithCmp(path) || path.size() > MaxPathBytes ||
            path.find('\0') != std::string::npos) {
            return false;
        }
        const std::string output = path.substr(0, path.size() - 4);
        std::array<char, MaxPathBytes + 1> input{};
        std::array<char, MaxPathBytes + 1> out{};
        std::copy(path.begin(), path.end(), input.begin());
        std::copy(output.begin(), output.end(), out.begin());
        return expandFunction(input.data(), out.data()) == 0;
    } catch (...) {
        return false;
    }
}

SetExpansion ExpandSetIfCompressed(const std::string& setFile) {
    if (!iniFunctions::bIniSettingTrue(setFile, "settings", "RawFileCompressed") ||
        iniFunctions::bIniSettingTrue(setFile, "settings", "CmpToRawDone")) {
        return SetExpansion::NotNeeded;
    }
    if (!ExpandCompressedDataFile(File_Utils::sChangeExtension(setFile, "cmp"))) {
        return SetExpansion::Failed;
    }
    IniFile::writeValue(setFile, "settings", "CmpToRawDone", "T");
    return SetExpansion::Expanded;
}

} // namespace Exp64
