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

// Per slot of the scale, freq | (slot - start) << 16 and the symbol, so that a symbol takes two
// lookups and one multiplication: no search, no division.
struct DecodeTable {
    std::array<std::uint32_t, Scale> step;
    std::array<std::uint8_t, Scale> symbol;
};
void buildDecodeTable(const Table& t, DecodeTable& d);

// Decodes the two interleaved states over the bytes [p, end), symbol by symbol, so that the
// caller can use each symbol at once. Symbols alternate between the states, the first taken by
// state 0. A damaged stream never reads outside [p, end); it shows as a false answer or as
// finished() false.
class Decoder {
public:
    // Reads the initial states; false when they are missing or out of range.
    bool begin(const std::uint8_t* p, const std::uint8_t* end) {
        if (end - p < 8) {
            return false;
        }
        x0_ = readState(p);
        x1_ = readState(p + 4);
        p_ = p + 8;
        end_ = end;
        return valid(x0_) && valid(x1_);
    }

    // A step reads at most two bytes: this many pairs of steps need no bounds checks.
    std::size_t safePairs() const { return static_cast<std::size_t>(end_ - p_) / 4; }

    // The next symbol of state K, without bounds checks (within safePairs()).
    template <int K> unsigned fast(const DecodeTable& d) {
        std::uint32_t& x = K == 0 ? x0_ : x1_;
        const std::uint32_t slot = x & (Scale - 1);
        const std::uint32_t e = d.step[slot];
        x = (e & 0xFFFF) * (x >> ScaleBits) + (e >> 16);
        // For the common symbols a byte is needed about every other step: no branch for it.
        const std::uint32_t need = x < Low;
        x = (x << (8 * need)) | (p_[0] & (0u - need));
        p_ += need;
        if (x < Low) { // a rare symbol's small frequency: a second byte
            x = (x << 8) | *p_++;
        }
        return d.symbol[slot];
    }

    // The next symbol of state K, with bounds checks; false when the bytes run out.
    template <int K> bool careful(const DecodeTable& d, unsigned& symbol) {
        std::uint32_t& x = K == 0 ? x0_ : x1_;
        const std::uint32_t slot = x & (Scale - 1);
        const std::uint32_t e = d.step[slot];
        symbol = d.symbol[slot];
        x = (e & 0xFFFF) * (x >> ScaleBits) + (e >> 16);
        for (int k = 0; k < 2 && x < Low; ++k) {
            if (p_ == end_) {
                return false;
            }
            x = (x << 8) | *p_++;
        }
        return x >= Low;
    }

    // All bytes used and both states back at the encoder's initial value.
    bool finished() const { return p_ == end_ && x0_ == Low && x1_ == Low; }

private:
    static std::uint32_t readState(const std::uint8_t* p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
    static bool valid(std::uint32_t x) { return x >= Low && x < (Low << 8); }

    std::uint32_t x0_ = 0;
    std::uint32_t x1_ = 0;
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

} // namespace Rans
