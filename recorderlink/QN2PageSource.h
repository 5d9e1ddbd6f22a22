#pragma once

#include <cstdint>

// Where clsQN2Settings reads and writes the recorder's settings pages.
class QN2PageSource {
public:
    virtual ~QN2PageSource() = default;
    virtual bool bIsOpen() const = 0;
    // Results: 0 = success.
    virtual long lReadPage(long page, std::uint8_t* buffer64) = 0;
    virtual long lWritePage(long page, std::uint8_t* buffer64) = 0;
};

// The shared device connection (USBforQN2) as a page source.
QN2PageSource& deviceConnectionPages();
