#pragma once

#include <cstdint>

// The recorder's settings memory: 33 pages of 64 bytes, and the value encodings used on them.
// Decoders take the bytes lowest offset first; encoders write them in the same order. Shared by
// the settings class and the recorder simulator, so both agree on every byte.
namespace SettingsPageCodec {

constexpr int NrPages = 33;
constexpr int PageBytes = 64;

// Page 6 is the one page the host may write; its last byte is a check byte.
constexpr int RecordingPage = 6;
constexpr int CheckByteOffset = 63;
// The recorder firmware's page-check constant (our simulator's; a real recorder has its own).
constexpr std::uint8_t PageCheckConstant = 0xA7;

// Sum of bytes 0..62 of the page, low eight bits, exclusive-or the page-check constant.
constexpr std::uint8_t checkByte(const std::uint8_t* page) {
    unsigned sum = 0;
    for (int i = 0; i < CheckByteOffset; ++i) {
        sum += page[i];
    }
    return static_cast<std::uint8_t>((sum & 0xFFu) ^ PageCheckConstant);
}

constexpr long word(std::uint8_t b0, std::uint8_t b1) {
    return b0 + 256L * b1;
}
constexpr long long24(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    return b0 + 256L * b1 + 65536L * b2;
}
// Nibbles are not validated: 0xFF gives 165.
constexpr long bcd1(std::uint8_t b) {
    return (b >> 4) * 10L + (b & 0x0F);
}
constexpr long bcd2(std::uint8_t b0, std::uint8_t b1) {
    return bcd1(b0) * 100 + bcd1(b1);
}
constexpr long bcd3(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    return bcd1(b0) * 10000 + bcd1(b1) * 100 + bcd1(b2);
}
constexpr long bcd4(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return bcd1(b0) * 1000000 + bcd1(b1) * 10000 + bcd1(b2) * 100 + bcd1(b3);
}
// Any non-zero sign byte means negative.
constexpr long applySign(std::uint8_t signByte, long magnitude) {
    return signByte != 0 ? -magnitude : magnitude;
}

// Encoders. Values outside an encoding's range are the caller's fault: they are reduced modulo
// the range (the digits that fit are kept), as the recorder's firmware would store them.
constexpr std::uint8_t toBcd1(long value) {
    const long v = ((value % 100) + 100) % 100;
    return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10));
}
inline void putWord(std::uint8_t* p, long value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
inline void putLong24(std::uint8_t* p, long value) {
    putWord(p, value);
    p[2] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
}
inline void putBcd(std::uint8_t* p, int nrBytes, long value) {
    for (int i = nrBytes - 1; i >= 0; --i) {
        p[i] = toBcd1(value % 100);
        value /= 100;
    }
}
// Sign byte (1 for negative) followed by an nrBytes bcd magnitude.
inline void putSignedBcd(std::uint8_t* p, int nrBytes, long value) {
    p[0] = value < 0 ? 1 : 0;
    putBcd(p + 1, nrBytes, value < 0 ? -value : value);
}

// Largest magnitude of an nrBytes bcd field.
constexpr long bcdMax(int nrBytes) {
    long m = 1;
    for (int i = 0; i < nrBytes; ++i) {
        m *= 100;
    }
    return m - 1;
}

} // namespace SettingsPageCodec
