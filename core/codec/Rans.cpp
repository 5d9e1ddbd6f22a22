/*
 * Turns symbol counts into rANS frequency tables summing to Scale, rebuilds a table from stored
 * frequencies, estimates a table's cost in bits, and encodes with two interleaved states.
 * normalise or fromFrequencies produce the Table that encode uses and buildDecodeTable expands
 * into per-slot lookups for decoding.
 */
#include "core/codec/Rans.h"

#include <algorithm>
#include <cmath>

namespace Rans {

Table normalise(const Counts& counts) {
    Table t;
    std::uint64_t total = 0;
    int used = 0;
    for (int s = 0; s < 256; ++s) {
        total += counts[s];
        if (counts[s] > 0) {
            // symbols ends one past the highest used symbol, so the table covers 0 up to that
            // symbol.
            t.symbols = s + 1;
            ++used;
        }
    }
    if (total == 0) {
        // With no counts at all, symbol 0 takes the whole range.
        t.freq[0] = Scale;
        t.symbols = 1;
        return t;
    }
    std::int64_t sum = 0;
    int largest = 0;
    for (int s = 0; s < t.symbols; ++s) {
        if (counts[s] == 0) {
            continue;
        }
        // Rounded to the nearest share: counts {3, 1} give 3/4 and 1/4 of Scale.
        std::uint64_t f = (std::uint64_t{counts[s]} * Scale + total / 2) / total;
        // A used symbol never gets 0, so it stays encodable; this can push the sum above Scale.
        f = std::max<std::uint64_t>(f, 1);
        t.freq[s] = static_cast<std::uint16_t>(std::min<std::uint64_t>(f, Scale));
        sum += t.freq[s];
        if (counts[s] > counts[largest]) {
            largest = s;
        }
    }
    // Rounding leaves the sum a little off: take or give the difference where it costs least,
    // the most frequent symbols first.
    std::int64_t diff = std::int64_t{Scale} - sum;
    if (diff > 0) {
        // A shortfall goes to the symbol with the most counts, the first one on ties.
        t.freq[largest] = static_cast<std::uint16_t>(t.freq[largest] + diff);
    }
    // Each pass takes from the currently largest frequency, never below 1, until the sum is
    // exactly Scale.
    while (diff < 0) {
        int best = -1;
        for (int s = 0; s < t.symbols; ++s) {
            if (t.freq[s] > 1 && (best < 0 || t.freq[s] > t.freq[best])) {
                best = s;
            }
        }
        const std::int64_t take = std::min<std::int64_t>(-diff, t.freq[best] - 1);
        t.freq[best] = static_cast<std::uint16_t>(t.freq[best] - take);
        diff += take;
    }
    (void)used;
    std::uint32_t start = 0;
    for (int s = 0; s < t.symbols; ++s) {
        t.start[s] = static_cast<std::uint16_t>(start);
        start += t.freq[s];
    }
    return t;
}

bool fromFrequencies(const std::uint16_t* freq, int symbols, Table& t) {
    if (symbols < 1 || symbols > 256) {
        return false;
    }
    t = Table{};
    t.symbols = symbols;
    std::uint32_t start = 0;
    for (int s = 0; s < symbols; ++s) {
        // A frequency above Scale, or a total other than Scale, rejects the table.
        if (freq[s] > Scale) {
            return false;
        }
        t.freq[s] = freq[s];
        // The clamp keeps the 16-bit start from wrapping; the final sum check still decides
        // validity.
        t.start[s] = static_cast<std::uint16_t>(std::min(start, Scale - 1));
        start += freq[s];
    }
    return start == Scale;
}

double costBits(const Counts& counts, const Table& t) {
    double bits = 0;
    for (int s = 0; s < 256; ++s) {
        if (counts[s] == 0) {
            continue;
        }
        // A counted symbol the table cannot code makes the cost prohibitive.
        if (s >= t.symbols || t.freq[s] == 0) {
            return 1e30;
        }
        // Each occurrence costs the ideal code length for probability freq/Scale.
        bits += counts[s] * (ScaleBits - std::log2(static_cast<double>(t.freq[s])));
    }
    return bits;
}

void encode(const std::uint8_t* symbols, std::size_t n, const Table& t,
            std::vector<std::uint8_t>& out) {
    // At most two bytes per symbol plus the states.
    std::vector<std::uint8_t> buf(2 * n + 16);
    std::uint8_t* end = buf.data() + buf.size();
    std::uint8_t* p = end;
    std::uint32_t x[2] = {Low, Low};
    // Symbols are coded from last to first so that the decoder gets them back in order; symbol i
    // uses state i & 1, so the two states alternate.
    for (std::size_t i = n; i-- > 0;) {
        std::uint32_t& s = x[i & 1];
        const std::uint32_t f = t.freq[symbols[i]];
        // Bytes are shifted out until the state is small enough that the step below keeps it
        // within 32 bits.
        const std::uint32_t xMax = ((Low >> ScaleBits) << 8) * f;
        while (s >= xMax) {
            *--p = static_cast<std::uint8_t>(s & 0xFF);
            s >>= 8;
        }
        // The quotient by f goes to the high bits, and the remainder plus the symbol's start fills
        // the low ScaleBits bits.
        s = ((s / f) << ScaleBits) + (s % f) + t.start[symbols[i]];
    }
    // The final states go in front of the data, state 0 first, each little-endian, so the decoder
    // reads them first.
    for (int k = 1; k >= 0; --k) {
        p -= 4;
        p[0] = static_cast<std::uint8_t>(x[k]);
        p[1] = static_cast<std::uint8_t>(x[k] >> 8);
        p[2] = static_cast<std::uint8_t>(x[k] >> 16);
        p[3] = static_cast<std::uint8_t>(x[k] >> 24);
    }
    // Only the used tail of buf is appended; out keeps its earlier contents.
    out.insert(out.end(), p, end);
}

void buildDecodeTable(const Table& t, DecodeTable& d) {
    for (int s = 0; s < t.symbols; ++s) {
        for (std::uint32_t k = 0; k < t.freq[s]; ++k) {
            // Each slot holds the offset within the symbol in its high 16 bits and freq in its low
            // 16 bits: start 10 and freq 3 fill slots 10..12 with offsets 0, 1 and 2.
            d.step[t.start[s] + k] = k << 16 | t.freq[s];
            d.symbol[t.start[s] + k] = static_cast<std::uint8_t>(s);
        }
    }
}

} // namespace Rans
