/*
 * Decodes the recorder's numbered settings from a byte cache that holds one entry per page and
 * fills a page the first time it is needed. Every decoder goes through pageByte: 16- and 24-bit
 * words, BCD of one to four bytes, signed BCD and single bits. pageByte range-checks the page and
 * offset, reads the page through the source if it is not yet read, and returns the cached byte.
 * settingValue and nthOrderedSettingValue map a setting number to a page, an offset and a decoder.
 * setHardwareSettingsByte is the only write path and sends the recording page back whole.
 * resetSettings zeroes the cache so that the next access reads the pages again.
 */
#include "core/recorder/RecorderSettingsPages.h"

#include "core/recorder/RecorderSetting.h"
#include "core/recorderformat/HardwareByte.h"

#include <cmath>

namespace {

// Pages that carry settings.
constexpr int kLastTestPage = 2;
constexpr int kCalibTablePage = 4;
constexpr int kCalibPage = 7;
constexpr int kIdentityPage = 8;
// Offset on the last-test page of the byte read whole as BP, whose bits 0 to 3 are
// TrigSel/ExtTrigCode, SDR/OFL, TriggerBit2 and TriggerBit3.
constexpr int kTriggerByteOffset = 27;
// Offset of the trigger-level byte on the recording page, read raw as TLRW and scaled to a percent
// as TLPct.
constexpr int kTriggerLevelOffset = 31;
// Signed calibration values beyond this band are not plausible offsets.
constexpr long kVtfLimit = 100000;

} // namespace

RecorderSettingsPages::RecorderSettingsPages(SettingsPageSource& source) : source_(source) {}

// Does nothing while the source is closed, so the page stays unread and the next access tries
// again. Otherwise the read goes straight into the cached bytes, and the page counts as read only
// when the source returns 0. The page number is not checked here; callers pass only pages inside
// pages_.
void RecorderSettingsPages::readPage(int page) {
    if (!source_.isOpen()) {
        return;
    }
    Page& p = pages_[static_cast<std::size_t>(page)];
    p.read = source_.readPage(page, p.bytes.data()) == 0;
}

// An offset or page out of range gives 0 without touching the source. So a decoder that runs past
// the end of a page (offset + 1, + 2, + 3) reads zeros for those bytes.
std::uint8_t RecorderSettingsPages::pageByte(int offset, int page) {
    if (page < 0 || page >= SettingsPageCodec::NrPages || offset < 0 ||
        offset >= SettingsPageCodec::PageBytes) {
        return 0;
    }
    if (!pages_[static_cast<std::size_t>(page)].read) {
        readPage(page);
    }
    return pages_[static_cast<std::size_t>(page)].bytes[static_cast<std::size_t>(offset)];
}

long RecorderSettingsPages::page16(int offset, int page) {
    // Fetching b0 in its own statement fixes the order of the byte reads, which is unspecified
    // among function arguments.
    const auto b0 = pageByte(offset, page);
    return SettingsPageCodec::word(b0, pageByte(offset + 1, page));
}

long RecorderSettingsPages::page24(int offset, int page) {
    const auto b0 = pageByte(offset, page);
    const auto b1 = pageByte(offset + 1, page);
    return SettingsPageCodec::long24(b0, b1, pageByte(offset + 2, page));
}

long RecorderSettingsPages::pageBcd1(int offset, int page) {
    return SettingsPageCodec::bcd1(pageByte(offset, page));
}

long RecorderSettingsPages::pageBcd2(int offset, int page) {
    const auto b0 = pageByte(offset, page);
    return SettingsPageCodec::bcd2(b0, pageByte(offset + 1, page));
}

long RecorderSettingsPages::pageBcd3(int offset, int page) {
    const auto b0 = pageByte(offset, page);
    const auto b1 = pageByte(offset + 1, page);
    return SettingsPageCodec::bcd3(b0, b1, pageByte(offset + 2, page));
}

long RecorderSettingsPages::pageBcd4(int offset, int page) {
    const auto b0 = pageByte(offset, page);
    const auto b1 = pageByte(offset + 1, page);
    const auto b2 = pageByte(offset + 2, page);
    return SettingsPageCodec::bcd4(b0, b1, b2, pageByte(offset + 3, page));
}

// The sign byte sits at offset and the BCD magnitude follows it. magnitudeBytes 2 selects two
// bytes and any other value three, so VF spans offsets 19..21 and VTF spans 31..34.
long RecorderSettingsPages::signedBcd(int offset, int page, int magnitudeBytes) {
    const auto sign = pageByte(offset, page);
    const long magnitude =
        magnitudeBytes == 2 ? pageBcd2(offset + 1, page) : pageBcd3(offset + 1, page);
    return SettingsPageCodec::applySign(sign, magnitude);
}

long RecorderSettingsPages::bit(int offset, int page, int bit) {
    // Bit 0 is the least significant: a byte of 6 gives 1 for bits 1 and 2, and 0 for bits 0 and
    // 3.
    return (pageByte(offset, page) >> bit) & 1;
}

std::uint8_t RecorderSettingsPages::hardwareSettingByte() {
    return pageByte(HardwareByte::Offset, SettingsPageCodec::RecordingPage);
}

void RecorderSettingsPages::setHardwareSettingsByte(std::uint8_t newByte, bool& settingsWritten) {
    settingsWritten = false;
    // The page goes back whole: writing it from an unread cache would wipe the trigger level
    // and everything else on it.
    if (!pages_[SettingsPageCodec::RecordingPage].read) {
        readPage(SettingsPageCodec::RecordingPage);
        // When that read fails, settingsWritten stays false and the cache is left untouched.
        if (!pages_[SettingsPageCodec::RecordingPage].read) {
            return;
        }
    }
    auto& page = pages_[SettingsPageCodec::RecordingPage].bytes;
    page[HardwareByte::Offset] = newByte;
    // The check byte is computed from the page as it now stands, so it must follow the store of
    // the new byte.
    page[SettingsPageCodec::CheckByteOffset] = SettingsPageCodec::checkByte(page.data());
    settingsWritten = source_.writePage(SettingsPageCodec::RecordingPage, page.data()) == 0;
}

long RecorderSettingsPages::settingValue(long setting) {
    using namespace RecorderSetting;
    // Each call goes through pageByte, so the recording page is loaded the first time any of these
    // settings is asked for.
    const auto hardwareByte = [this] { return hardwareSettingByte(); };
    switch (setting) {
    case SerialNumber:
        return pageBcd3(16, kIdentityPage);
    case ATRIG:
        return page24(4, kLastTestPage);
    case Measurement:
        return page24(0, kLastTestPage);
    case BP:
        return pageByte(kTriggerByteOffset, kLastTestPage);
    case DAC:
        return page16(8, kLastTestPage);
    case DACLO:
        return pageByte(8, kLastTestPage);
    case ADCHi:
        return pageByte(9, kLastTestPage);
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
        return pageByte(kTriggerLevelOffset, SettingsPageCodec::RecordingPage);
    case TLPct:
        // Raw 128 gives 128 * 100 / 255 = 50.2, rounded to 50; raw 255 gives 100.
        return std::lround(pageByte(kTriggerLevelOffset, SettingsPageCodec::RecordingPage) * 100.0 /
                           255.0);
    case CD:
        return pageBcd1(2, kCalibPage);
    case CM:
        return pageBcd1(3, kCalibPage);
    case CY:
        return pageBcd2(0, kCalibPage);
    case CalibNr:
        return pageBcd1(4, kCalibPage);
    case VSinit:
        return pageBcd2(5, kCalibPage);
    case RSRF:
        return pageBcd3(16, kCalibPage);
    case VF:
        return signedBcd(19, kCalibPage, 2);
    case VTF: {
        const long vtf = signedBcd(31, kCalibPage, 3);
        // A VTF of 150000 or -150000 falls back to the value of VF; exactly 100000 is kept. The
        // recursion ends at once because VF is not VTF.
        return (vtf > kVtfLimit || vtf < -kVtfLimit) ? settingValue(VF) : vtf;
    }
    case KVS:
        return pageBcd4(22, kCalibPage);
    case RP:
        return pageBcd2(26, kCalibPage);
    case KVT:
        return pageBcd3(28, kCalibPage);
    case Identity1:
        return pageBcd1(0, kIdentityPage);
    case Identity2:
        return pageBcd1(1, kIdentityPage);
    case Identity3:
        return pageBcd2(2, kIdentityPage);
    case TrigSel:
    // TrigSel and ExtTrigCode decode the same bit, and so do SDR and OFL.
    case ExtTrigCode:
        return bit(kTriggerByteOffset, kLastTestPage, 0);
    case SDR:
    case OFL:
        return bit(kTriggerByteOffset, kLastTestPage, 1);
    case TriggerBit2:
        return bit(kTriggerByteOffset, kLastTestPage, 2);
    case TriggerBit3:
        return bit(kTriggerByteOffset, kLastTestPage, 3);
    // This includes the series codes 612 and 613, which only nthOrderedSettingValue answers.
    default:
        return 0;
    }
}

long RecorderSettingsPages::nthOrderedSettingValue(long index, long setting) {
    // Only entries 0..15 exist. VT entry n is the word at offset 2n (0..30) and VS entry n the
    // word at 32 + 2n, so VS entry 15 takes offsets 62 and 63.
    if (index < 0 || index > 15) {
        return 0;
    }
    const int n = static_cast<int>(index);
    switch (setting) {
    case RecorderSetting::VTSeries:
        return page16(2 * n, kCalibTablePage);
    case RecorderSetting::VSSeries:
        return page16(32 + 2 * n, kCalibTablePage);
    default:
        return 0;
    }
}

void RecorderSettingsPages::resetSettings() {
    clearPages();
}

// The bytes are zeroed as well as marked unread, so a page whose re-read fails yields 0 rather
// than values left from an earlier read.
void RecorderSettingsPages::clearPages() {
    for (auto& p : pages_) {
        p.bytes.fill(0);
        p.read = false;
    }
}

// Only looks at the cache and never tries a read.
bool RecorderSettingsPages::pageRead(int page) const {
    return page >= 0 && page < SettingsPageCodec::NrPages &&
           pages_[static_cast<std::size_t>(page)].read;
}

// Every listed page is tried even after one of them fails, so one call loads as much as the source
// gives. A page already read is not read again.
bool RecorderSettingsPages::settingPagesRead() {
    bool all = true;
    for (int page : {kLastTestPage, kCalibTablePage, SettingsPageCodec::RecordingPage, kCalibPage,
                     kIdentityPage}) {
        if (!pageRead(page)) {
            readPage(page);
        }
        all = all && pageRead(page);
    }
    return all;
}
