#pragma once

#include "core/recorderformat/SettingsPageCodec.h"
#include "core/recorder/SettingsPageSource.h"

#include <array>
#include <cstdint>

// The recorder's settings pages, read lazily through a page source and cached, decoded into
// numbered settings (RecorderSetting). A page whose read fails stays unread: its values are whatever its
// cache holds (zero for a page never read) and the next access tries again.
class RecorderSettingsPages {
public:
    // The source must outlive the object.
    explicit RecorderSettingsPages(SettingsPageSource& source = deviceConnectionPages());

    // Page 6, offset 30.
    std::uint8_t bytHardwareSettingByte();
    // Puts the byte into the cached page 6, sets its check byte and writes the page back whole;
    // rbSettingsWritten = the recorder accepted it. A cached page 6 is not re-read; an unread
    // one is read first, and when that read fails nothing is written. The cache keeps the new
    // bytes whether or not the recorder accepted them.
    void SetHardwareSettingsByte(std::uint8_t vbytNewByte, bool& rbSettingsWritten);
    // The setting numbered venQN2Stn (512..545); 0 for any other number.
    long lUQ2GetSettingNr(long venQN2Stn);
    // Entry vlN (0..15) of series 612 (VS) or 613 (VT); 0 for any other code or entry.
    long lUQ2GetNthOrderedSettingNr(long vlN, long venQN2Stn);
    // Marks every cached page unread.
    void ResetSettings();

    bool bPageRead(int page) const;
    // Reads every page that carries settings (2, 4, 6, 7, 8) not read yet; true when all of
    // them are now read.
    bool bSettingPagesRead();

private:
    struct Page {
        std::array<std::uint8_t, SettingsPageCodec::PageBytes> bytes{};
        bool read = false;
    };

    void ReadPage(int page);
    std::uint8_t bytPageByte(int offset, int page);
    long lPage16(int offset, int page);
    long lPage24(int offset, int page);
    long lPageBcd1(int offset, int page);
    long lPageBcd2(int offset, int page);
    long lPageBcd3(int offset, int page);
    long lPageBcd4(int offset, int page);
    long lSignedBcd(int offset, int page, int magnitudeBytes);
    long lBit(int offset, int page, int bit);
    void ClearPages();

    SettingsPageSource& source_;
    std::array<Page, SettingsPageCodec::NrPages> pages_{};
};
