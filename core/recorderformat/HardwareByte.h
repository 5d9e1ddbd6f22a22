#pragma once

#include <cstdint>

// The hardware settings byte (page 6, offset 30): bits 0-1 pre-trigger code, bits 3-4 sample
// speed code, bit 7 external trigger edge (set = break). Other bits are not interpreted.
namespace HardwareByte {

constexpr int Offset = 30;
constexpr std::uint8_t PreTrigMask = 0x03;
constexpr std::uint8_t SpeedMask = 0x18;
constexpr std::uint8_t BreakBit = 0x80;

constexpr int preTrigCode(std::uint8_t byte) {
    return byte & PreTrigMask;
}
constexpr int speedCode(std::uint8_t byte) {
    return byte & SpeedMask;
}
constexpr bool isBreak(std::uint8_t byte) {
    return (byte & BreakBit) != 0;
}

// Code 0, 1, 2, 3 -> 100, 75, 50, 25 percent before the trigger.
constexpr long preTrigPercent(int code) {
    switch (code & PreTrigMask) {
    case 0:
        return 100;
    case 1:
        return 75;
    case 2:
        return 50;
    default:
        return 25;
    }
}
// Samples before the trigger; 50 % and 25 % are one short of the exact share.
constexpr long preTriggerPts(int code) {
    switch (code & PreTrigMask) {
    case 0:
        return 0x100000;
    case 1:
        return 0xC0000;
    case 2:
        return 0x7FFFF;
    default:
        return 0x3FFFF;
    }
}
// 100, 75, 50, 25 -> code 0, 1, 2, 3; -1 for any other percentage.
constexpr int preTrigCodeOfPercent(long percent) {
    switch (percent) {
    case 100:
        return 0;
    case 75:
        return 1;
    case 50:
        return 2;
    case 25:
        return 3;
    default:
        return -1;
    }
}

// Code 0, 8, 16, 24 -> 100 kHz, 250 kHz, 500 kHz, 1 MHz.
constexpr long sampleSpeedHz(int code) {
    switch (code & SpeedMask) {
    case 0:
        return 100000;
    case 8:
        return 250000;
    case 16:
        return 500000;
    default:
        return 1000000;
    }
}
// -1 for a speed the recorder does not offer.
constexpr int speedCodeOfHz(long hz) {
    switch (hz) {
    case 100000:
        return 0;
    case 250000:
        return 8;
    case 500000:
        return 16;
    case 1000000:
        return 24;
    default:
        return -1;
    }
}

} // namespace HardwareByte
