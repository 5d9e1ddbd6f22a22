// Arbitrary bytes as a settings file: every read must answer, every write must keep the file
// readable and hold the value written.
#include "core/base/IniFile.h"
#include "core/base/MemoryFiles.h"
#include "core/base/SetFile.h"
#include "core/base/SettingsValues.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The file lives in memory: reads and writes parse and build it without the disk.
    static MemoryFiles& files = MemoryFiles::installMounted("/qn2-fuzz-memory/");
    static const std::string path = "/qn2-fuzz-memory/settings.ini";
    files.open(path).assign(reinterpret_cast<const char*>(data), size);
    // Names taken from the input itself, so that the fuzzer finds keys that exist.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string section = text.substr(0, size % 7);
    const std::string key = text.substr(size % 7, size % 5);
    IniFile::readValue(path, section, key);
    IniFile::readInt(path, "settings", "NrChannels", -30000);
    SetFile set;
    set.setUp(path);
    set.mainLongWithDefault("NrChannels", 0);
    set.channelLongWithDefault(1, "VF", 0);
    set.channelDoubleWithDefault(1, "Unit resistance", 0);
    set.comment();
    std::string s;
    bool found = false;
    SettingsValues::getIniTextCheckFound(path, "settings", "FileComment", s, found);
    SettingsValues::getIniWholeTextCheckFound(path, "settings", "FileComment", s, found);
    double d = 0;
    SettingsValues::parseDoubleCheckFound(text.substr(0, 40), d, found);

    if (IniFile::writeValue(path, "Channel1", "Write", "b")) {
        const auto back = IniFile::readValue(path, "Channel1", "Write");
        if (!back || *back != "b") {
            std::abort();
        }
    }
    files.clear();
    return 0;
}
