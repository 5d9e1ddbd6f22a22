#pragma once

#include "core/recorder/DeviceLibrary.h"
#include "core/recorder/SettingsPageSource.h"
#include "core/recorderformat/SettingsPageCodec.h"

#include <array>
#include <cstdint>

// The recorder's settings pages, read lazily through a page source and cached, decoded into
// numbered settings (RecorderSetting). A page whose read fails stays unread: its values are
// whatever its cache holds (zero for a page never read) and the next access tries again.
class RecorderSettingsPages {
public:
    // The source must outlive the object; by default the device library in force.
    explicit RecorderSettingsPages(SettingsPageSource& source = DeviceLibrary::current());

    // Page 6, offset 30.
    std::uint8_t hardwareSettingByte();
    // Puts the byte into the cached page 6, sets its check byte and writes the page back whole;
    // settingsWritten = the recorder accepted it. A cached page 6 is not re-read; an unread
    // one is read first, and when that read fails nothing is written. The cache keeps the new
    // bytes whether or not the recorder accepted them.
    void setHardwareSettingsByte(std::uint8_t newByte, bool& settingsWritten);
    // The setting numbered setting (512..545); 0 for any other number.
    long settingValue(long setting);
    // Entry n (0..15) of series 612 (VS) or 613 (VT); 0 for any other code or entry.
    long nthOrderedSettingValue(long index, long setting);
    // Marks every cached page unread.
    void resetSettings();

    bool pageRead(int page) const;
    // Reads every page that carries settings (2, 4, 6, 7, 8) not read yet; true when all of
    // them are now read.
    bool settingPagesRead();

private:
    struct Page {
        std::array<std::uint8_t, SettingsPageCodec::PageBytes> bytes{};
        bool read = false;
    };

    void readPage(int page);
    std::uint8_t pageByte(int offset, int page);
    long page16(int offset, int page);
    long page24(int offset, int page);
    long pageBcd1(int offset, int page);
    long pageBcd2(int offset, int page);
    long pageBcd3(int offset, int page);
    long pageBcd4(int offset, int page);
    long signedBcd(int offset, int page, int magnitudeBytes);
    long bit(int offset, int page, int bit);
    void clearPages();

    SettingsPageSource& source_;
    std::array<Page, SettingsPageCodec::NrPages> pages_{};
};
