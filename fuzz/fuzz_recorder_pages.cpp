// Arbitrary bytes as a simulated recorder's settings pages (pages.bin, any length, kept in
// memory), read through the simulator's page reader and decoded by the settings class and the
// control's calibration listing. Pages the file does not hold must read as failures; every
// decoded value must lie in the range its encoding allows.
#include "core/base/MemoryFiles.h"
#include "core/recorder/RecorderSetting.h"
#include "core/recorder/RecorderSettingsPages.h"
#include "core/recorder/SettingsPageSource.h"
#include "core/recorder/UsbControlLogic.h"
#include "core/recordersim/RecorderSimulator.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

class FolderPages final : public SettingsPageSource {
public:
    explicit FolderPages(std::string folder) : folder_(std::move(folder)) {}
    bool isOpen() const override { return true; }
    long readPage(long page, std::uint8_t* buffer64) override {
        return RecorderSimulator::readPage(folder_, page, buffer64);
    }
    long writePage(long page, std::uint8_t* buffer64) override {
        return RecorderSimulator::writePage(folder_, page, buffer64);
    }

private:
    std::string folder_;
};

const std::string kFolder = "/qn2-fuzz-memory/recorder";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The page reader's bounds are checked against the bytes in memory, as against a file.
    static MemoryFiles& files = MemoryFiles::installMounted("/qn2-fuzz-memory/");
    static const std::string pages = kFolder + "/" + RecorderSimulator::PagesFile;
    files.open(pages).assign(reinterpret_cast<const char*>(data), size);
    FolderPages source(kFolder);
    RecorderSettingsPages s(source);
    const bool complete = size >= 33 * 64;
    check(s.settingPagesRead() == (size >= 9 * 64));
    std::uint8_t page[64];
    check((RecorderSimulator::readPage(kFolder, 32, page) == 0) == complete);
    check(RecorderSimulator::readPage(kFolder, 33, page) == RecorderSimulator::BadPage);

    const long pre = s.settingValue(RecorderSetting::PreTriggerPts);
    check(pre == 1048576 || pre == 786432 || pre == 524287 || pre == 262143);
    const long pct = s.settingValue(RecorderSetting::TLPct);
    check(pct >= 0 && pct <= 100);
    check(s.settingValue(RecorderSetting::SerialNumber) <= 1666665);
    check(s.settingValue(RecorderSetting::KVS) <= 166666665);
    const long vtf = s.settingValue(RecorderSetting::VTF);
    check(vtf == s.settingValue(RecorderSetting::VF) || (vtf >= -100000 && vtf <= 100000));
    check(s.settingValue(RecorderSetting::ATRIG) <= 0xFFFFFF);
    check(s.settingValue(RecorderSetting::TrigSel) == s.settingValue(RecorderSetting::ExtTrigCode));
    for (long n = 0; n < 16; ++n) {
        check(s.nthOrderedSettingValue(n, RecorderSetting::VSSeries) <= 0xFFFF);
    }

    const std::string listing = UsbControlLogic::calibrationListing(s);
    check(listing.rfind("\r\nVS0=", 0) == 0);
    return 0;
}
