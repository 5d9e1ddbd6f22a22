#include "core/recorder/RecorderSettingsPages.h"

#include "core/recorderformat/HardwareByte.h"
#include "core/recorder/RecorderSetting.h"
#include "core/recorder/DeviceConnection.h"

#include <cmath>

namespace {

class DeviceConnectionPages final : public SettingsPageSource {
public:
    bool bIsOpen() const override { return DeviceConnection::bIsOpen(); }
    long lReadPage(long page, std::uint8_t* buffer64) override {
        return DeviceConnection::lReadPage(page, buffer64);
    }
    long lWritePage(long page, std::uint8_t* buffer64) override {
        return DeviceConnection::lWritePage(page, buffer64);
    }
};

// Pages that carry settings.
constexpr int kLastTestPage = 2;
constexpr int kCalibTablePage = 4;
constexpr int kCalibPage = 7;
constexpr int kIdentityPage = 8;
constexpr int kTriggerByteOffset = 27;
constexpr int kTriggerLevelOffset = 31;
// Signed calibration values beyond this band are not plausible offsets.
constexpr long kVtfLimit = 100000;

} // namespace

SettingsPageSource& deviceConnectionPages() {
    static DeviceConnectionPages pages;
    return pages;
}

RecorderSettingsPages::RecorderSettingsPages(SettingsPageSource& source) : source_(source) {}

void RecorderSettingsPages::ReadPage(int page) {
    if (!source_.bIsOpen()) {
        return;
    }
    Page& p = pages_[static_cast<std::size_t>(page)];
    p.read = source_.lReadPage(page, p.bytes.data()) == 0;
}

std::uint8_t RecorderSettingsPages::bytPageByte(int offset, int page) {
    if (page < 0 || page >= SettingsPageCodec::NrPages || offset < 0 ||
        offset >= SettingsPageCodec::PageBytes) {
        return 0;
    }
    if (!pages_[static_cast<std::size_t>(page)].read) {
        ReadPage(page);
    }
    return pages_[static_cast<std::size_t>(page)].bytes[static_cast<std::size_t>(offset)];
}

long RecorderSettingsPages::lPage16(int offset, int page) {
    const auto b0 = bytPageByte(offset, page);
    return SettingsPageCodec::word(b0, bytPageByte(offset + 1, page));
}

long RecorderSettingsPages::lPage24(int offset, int page) {
    const auto b0 = bytPageByte(offset, page);
    const auto b1 = bytPageByte(offset + 1, page);
    return SettingsPageCodec::long24(b0, b1, bytPageByte(offset + 2, page));
}

long RecorderSettingsPages::lPageBcd1(int offset, int page) {
    return SettingsPageCodec::bcd1(bytPageByte(offset, page));
}

long RecorderSettingsPages::lPageBcd2(int offset, int page) {
    const auto b0 = bytPageByte(offset, page);
    return SettingsPageCodec::bcd2(b0, bytPageByte(offset + 1, page));
}

long RecorderSettingsPages::lPageBcd3(int offset, int page) {
    const auto b0 = bytPageByte(offset, page);
    const auto b1 = bytPageByte(offset + 1, page);
    return SettingsPageCodec::bcd3(b0, b1, bytPageByte(offset + 2, page));
}

long RecorderSettingsPages::lPageBcd4(int offset, int page) {
    const auto b0 = bytPageByte(offset, page);
    const auto b1 = bytPageByte(offset + 1, page);
    const auto b2 = bytPageByte(offset + 2, page);
    return SettingsPageCodec::bcd4(b0, b1, b2, bytPageByte(offset + 3, page));
}

long RecorderSettingsPages::lSignedBcd(int offset, int page, int magnitudeBytes) {
    const auto sign = bytPageByte(offset, page);
    const long magnitude =
        magnitudeBytes == 2 ? lPageBcd2(offset + 1, page) : lPageBcd3(offset + 1, page);
    return SettingsPageCodec::applySign(sign, magnitude);
}

long RecorderSettingsPages::lBit(int offset, int page, int bit) {
    return (bytPageByte(offset, page) >> bit) & 1;
}

std::uint8_t RecorderSettingsPages::bytHardwareSettingByte() {
    return bytPageByte(HardwareByte::Offset, SettingsPageCodec::RecordingPage);
}

void RecorderSettingsPages::SetHardwareSettingsByte(std::uint8_t vbytNewByte, bool& rbSettingsWritten) {
    rbSettingsWritten = false;
    // The page goes back whole: writing it from an unread cache would wipe the trigger level
    // and everything else on it.
    if (!pages_[SettingsPageCodec::RecordingPage].read) {
        ReadPage(SettingsPageCodec::RecordingPage);
        if (!pages_[SettingsPageCodec::RecordingPage].read) {
            return;
        }
    }
    auto& page = pages_[SettingsPageCodec::RecordingPage].bytes;
    page[HardwareByte::Offset] = vbytNewByte;
    page[SettingsPageCodec::CheckByteOffset] = SettingsPageCodec::checkByte(page.data());
    rbSettingsWritten = source_.lWritePage(SettingsPageCodec::RecordingPage, page.data()) == 0;
}

long RecorderSettingsPages::lUQ2GetSettingNr(long venQN2Stn) {
    using namespace RecorderSetting;
    const auto hardwareByte = [this] { return bytHardwareSettingByte(); };
    switch (venQN2Stn) {
    case SerialNumber:
        return lPageBcd3(16, kIdentityPage);
    case ATRIG:
        return lPage24(4, kLastTestPage);
    case Measurement:
        return lPage24(0, kLastTestPage);
    case BP:
        return bytPageByte(kTriggerByteOffset, kLastTestPage);
    case DAC:
        return lPage16(8, kLastTestPage);
    case DACLO:
        return bytPageByte(8, kLastTestPage);
    case ADCHi:
        return bytPageByte(9, kLastTestPage);
    case PreTrigTimeCode:
        return HardwareByte::preTrigPercent(HardwareByte::preTrigCode(hardwareByte()));
    case PreTriggerPts:
        return HardwareByte::preTriggerPts(HardwareByte::preTrigCode(hardwareByte()));
    case PreTrigCode:
        return HardwareByte::preTrigCode(hardwareByte());
    case SampleSpeedInHz:
        return HardwareByte::sampleSpeedHz(HardwareByte::speedCode(hardwareByte()));
    case Make:
        return HardwareByte::isBreak(hardwareByte()) ? -1 : 0;
    case TLRW:
        return bytPageByte(kTriggerLevelOffset, SettingsPageCodec::RecordingPage);
    case TLPct:
        return std::lround(bytPageByte(kTriggerLevelOffset, SettingsPageCodec::RecordingPage) * 100.0 /
                           255.0);
    case CD:
        return lPageBcd1(2, kCalibPage);
    case CM:
        return lPageBcd1(3, kCalibPage);
    case CY:
        return lPageBcd2(0, kCalibPage);
    case CalibNr:
        return lPageBcd1(4, kCalibPage);
    case VSinit:
        return lPageBcd2(5, kCalibPage);
    case RSRF:
        return lPageBcd3(16, kCalibPage);
    case VF:
        return lSignedBcd(19, kCalibPage, 2);
    case VTF: {
        const long vtf = lSignedBcd(31, kCalibPage, 3);
        return (vtf > kVtfLimit || vtf < -kVtfLimit) ? lUQ2GetSettingNr(VF) : vtf;
    }
    case KVS:
        return lPageBcd4(22, kCalibPage);
    case RP:
        return lPageBcd2(26, kCalibPage);
    case KVT:
        return lPageBcd3(28, kCalibPage);
    case Identity1:
        return lPageBcd1(0, kIdentityPage);
    case Identity2:
        return lPageBcd1(1, kIdentityPage);
    case Identity3:
        return lPageBcd2(2, kIdentityPage);
    case TrigSel:
    case ExtTrigCode:
        return lBit(kTriggerByteOffset, kLastTestPage, 0);
    case SDR:
    case OFL:
        return lBit(kTriggerByteOffset, kLastTestPage, 1);
    case TriggerBit2:
        return lBit(kTriggerByteOffset, kLastTestPage, 2);
    case TriggerBit3:
        return lBit(kTriggerByteOffset, kLastTestPage, 3);
    default:
        return 0;
    }
}

long RecorderSettingsPages::lUQ2GetNthOrderedSettingNr(long vlN, long venQN2Stn) {
    if (vlN < 0 || vlN > 15) {
        return 0;
    }
    const int n = static_cast<int>(vlN);
    switch (venQN2Stn) {
    case RecorderSetting::VTSeries:
        return lPage16(2 * n, kCalibTablePage);
    case RecorderSetting::VSSeries:
        return lPage16(32 + 2 * n, kCalibTablePage);
    default:
        return 0;
    }
}

void RecorderSettingsPages::ResetSettings() {
    ClearPages();
}

void RecorderSettingsPages::ClearPages() {
    for (auto& p : pages_) {
        p.bytes.fill(0);
        p.read = false;
    }
}

bool RecorderSettingsPages::bPageRead(int page) const {
    return page >= 0 && page < SettingsPageCodec::NrPages && pages_[static_cast<std::size_t>(page)].read;
}

bool RecorderSettingsPages::bSettingPagesRead() {
    bool all = true;
    for (int page :
         {kLastTestPage, kCalibTablePage, SettingsPageCodec::RecordingPage, kCalibPage, kIdentityPage}) {
        if (!bPageRead(page)) {
            ReadPage(page);
        }
        all = all && bPageRead(page);
    }
    return all;
}
