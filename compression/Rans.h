#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A byte-wise range asymmetric numeral system coder over symbols 0..255 with a static
// frequency table scaled to 4096. The encoder runs backwards over the symbols and the decoder
// forwards; two states take the symbols in turn (so that decoding runs two independent
// chains), and the stream starts with their final values.
namespace Rans {

constexpr int ScaleBits = 12;
constexpr std::uint32_t Scale = 1u << ScaleBits;
constexpr std::uint32_t Low = 1u << 23; // the state stays in [Low, Low << 8)

using Counts = std::array<std::uint32_t, 256>;

struct Table {
    std::array<std::uint16_t, 256> freq{};
    std::array<std::uint16_t, 256> start{};
    int symbols = 0; // highest symbol with a frequency, plus one
};

// Scales counts (not all zero) so that they sum to Scale and every used symbol keeps at least 1.
Table normalise(const Counts& counts);
// Frequencies as they would be stored; false when they do not sum to Scale.
bool fromFrequencies(const std::uint16_t* freq, int symbols, Table& t);

// Coded size in bits of symbols with these counts under table t.
double costBits(const Counts& counts, const Table& t);

// Appends the coded symbols to out.
void encode(const std::uint8_t* symbols, std::size_t n, const Table& t,
            std::vector<std::uint8_t>& out);

struct DecodeSlot {
    std::uint16_t freq;
    std::uint16_t bias; // slot - start
    std::uint16_t symbol;
};
using DecodeTable = std::array<DecodeSlot, Scale>;
void buildDecodeTable(const Table& t, DecodeTable& d);

// Decodes n symbols from the bytes [p, end) into out. False when the bytes run out, are left
// over, or do not end in the encoder's initial states: the stream is damaged.
bool decode(const std::uint8_t* p, const std::uint8_t* end, const DecodeTable& d, std::size_t n,
            std::uint8_t* out);

} // namespace Rans
