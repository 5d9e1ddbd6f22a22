/*
 * Writes and parses the 32-byte header. put and get move one byte at a time, least significant
 * first, and advance the caller's pointer, so the layout is little-endian on any host. readHeader
 * checks the magic, then the length, version and codec, the raw size, and finally that the payload
 * size exactly matches the bytes after the header.
 */
#include "core/codec/CmpFormat.h"

#include <algorithm>

namespace CmpFormat {

namespace {

template <typename T> void put(std::uint8_t*& p, T v) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        *p++ = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

template <typename T> T get(const std::uint8_t*& p) {
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Widening to T before the shift lets the 64-bit fields be shifted in their own width.
        v |= static_cast<T>(T(*p++) << (8 * i));
    }
    return v;
}

} // namespace

void writeHeader(const Header& h, std::uint8_t* out) {
    std::copy(Magic.begin(), Magic.end(), out);
    std::uint8_t* p = out + Magic.size();
    put(p, h.version);
    put(p, h.codec);
    put(p, h.crc32);
    put(p, h.rawSize);
    put(p, h.payloadSize);
}

CmpError readHeader(const std::uint8_t* data, std::size_t size, Header& h) {
    // A buffer too short even for the magic is reported as NotCompressed, not Truncated.
    if (size < Magic.size() || !std::equal(Magic.begin(), Magic.end(), data)) {
        return CmpError::NotCompressed;
    }
    if (size < HeaderSize) {
        return CmpError::Truncated;
    }
    const std::uint8_t* p = data + Magic.size();
    Header r;
    r.version = get<std::uint16_t>(p);
    r.codec = get<std::uint16_t>(p);
    r.crc32 = get<std::uint32_t>(p);
    r.rawSize = get<std::uint64_t>(p);
    r.payloadSize = get<std::uint64_t>(p);
    if (r.version != Version || r.codec != CodecPredictiveRans) {
        return CmpError::UnsupportedVersion;
    }
    if (r.rawSize > MaxRawSize) {
        return CmpError::TooLarge;
    }
    // size is at least HeaderSize here, so the subtraction cannot wrap; a 1000-byte file needs a
    // payloadSize of exactly 968.
    if (r.payloadSize > size - HeaderSize) {
        return CmpError::Truncated;
    }
    if (r.payloadSize < size - HeaderSize) {
        return CmpError::Corrupt; // bytes after the coded data
    }
    // h is left untouched on every failure.
    h = r;
    return CmpError::None;
}

} // namespace CmpFormat
