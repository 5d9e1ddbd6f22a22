#pragma once

#include <cstdint>

// Where RecorderSettingsPages reads and writes the recorder's settings pages.
class SettingsPageSource {
public:
    virtual ~SettingsPageSource() = default;
    virtual bool isOpen() const = 0;
    // Results: 0 = success.
    virtual long readPage(long page, std::uint8_t* buffer64) = 0;
    virtual long writePage(long page, std::uint8_t* buffer64) = 0;
};
