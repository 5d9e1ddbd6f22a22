#include "core/codec/SampleCodec.h"

#include "core/codec/CmpFormat.h"
#include "core/codec/Rans.h"

#include <libdeflate.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace SampleCodec {

namespace {

using CmpFormat::Method;

constexpr std::size_t PrefixWords = CmpFormat::PrefixBytes / 2;
constexpr unsigned Escape = 255; // symbol of a residual too large for the table
constexpr unsigned MaxZigzag = 4095;
// The recorders' settings blocks come out smallest at level 6 (145 bytes against 151 at 19,
// which takes ten times as long).
constexpr int PrefixZstdLevel = 6;
constexpr int BlockZstdLevel = 3; // blocks the predictor does not fit: keep it fast

// Predictors of a sample from the ones before it. A recording is a slowly varying level plus
// converter noise, so the mean of the last few samples predicts best most of the time; the
// previous sample and the linear extrapolation win while the level falls fast.
enum Predictor : std::uint8_t { Previous = 0, Linear = 1, Mean4 = 2, Mean16 = 3, Mean64 = 4 };
constexpr int PredictorCount = 5;

template <int P> constexpr unsigned meanLength() {
    return P == Mean4 ? 4 : P == Mean16 ? 16 : P == Mean64 ? 64 : 0;
}

// Every predictor looks back at most this far; the settings block always lies before the first
// sample block, so there is always that much history.
static_assert(PrefixWords >= 64);

template <int P> unsigned initialSum(const std::uint16_t* s, std::size_t i) {
    unsigned sum = 0;
    for (unsigned k = 1; k <= meanLength<P>(); ++k) {
        sum += s[i - k];
    }
    return sum;
}

template <int P> unsigned predict(const std::uint16_t* s, std::size_t i, unsigned sum) {
    constexpr unsigned n = meanLength<P>();
    if constexpr (n > 0) {
        return (sum + n / 2) / n;
    } else if constexpr (P == Linear) {
        const int v = 2 * int(s[i - 1]) - int(s[i - 2]);
        return static_cast<unsigned>(std::clamp(v, 0, 4095));
    } else {
        return s[i - 1];
    }
}

inline unsigned zigzag(unsigned x, unsigned p) {
    const int d = static_cast<int>((x - p) & 0xFFF);
    const int r = d >= 2048 ? d - 4096 : d;
    // 0, -1, 1, -2, 2 ... -> 0, 1, 2, 3, 4 ... (shifted as unsigned: a negative left shift is
    // undefined)
    return (static_cast<unsigned>(r) << 1) ^ (r < 0 ? ~0u : 0u);
}

template <int P>
void residuals(const std::uint16_t* s, std::size_t base, std::size_t m, std::uint16_t* z) {
    unsigned sum = initialSum<P>(s, base);
    for (std::size_t i = base; i < base + m; ++i) {
        z[i - base] = static_cast<std::uint16_t>(zigzag(s[i], predict<P>(s, i, sum)));
        if constexpr (meanLength<P>() > 0) {
            sum += s[i] - s[i - meanLength<P>()];
        }
    }
}

void residualsOf(int p, const std::uint16_t* s, std::size_t base, std::size_t m, std::uint16_t* z) {
    switch (p) {
    case Previous:
        return residuals<Previous>(s, base, m, z);
    case Linear:
        return residuals<Linear>(s, base, m, z);
    case Mean4:
        return residuals<Mean4>(s, base, m, z);
    case Mean16:
        return residuals<Mean16>(s, base, m, z);
    default:
        return residuals<Mean64>(s, base, m, z);
    }
}

// Samples are little-endian 16-bit words of the raw bytes; the predictors see their low 12 bits
// (a block coded by the predictor holds nothing else, the history before it may).
inline unsigned sampleAt(const std::uint8_t* o, std::ptrdiff_t i) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint16_t v;
    std::memcpy(&v, o + 2 * i, 2);
    return v & 0xFFFu;
#else
    return (unsigned(o[2 * i]) | unsigned(o[2 * i + 1]) << 8) & 0xFFF;
#endif
}

inline void putSample(std::uint8_t* o, std::size_t i, unsigned x) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const auto v = static_cast<std::uint16_t>(x);
    std::memcpy(o + 2 * i, &v, 2);
#else
    o[2 * i] = static_cast<std::uint8_t>(x);
    o[2 * i + 1] = static_cast<std::uint8_t>(x >> 8);
#endif
}

// The residual of each symbol (zig-zag undone, modulo 4096).
constexpr std::array<std::uint16_t, 256> residualTable() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned z = 0; z < 256; ++z) {
        t[z] = static_cast<std::uint16_t>(((z >> 1) ^ (0u - (z & 1))) & 0xFFF);
    }
    return t;
}
constexpr std::array<std::uint16_t, 256> ResidualOf = residualTable();

// Decodes m samples straight into the raw bytes o, each as soon as its symbol is known; the
// predictor's history is the 64 words before o. Escaped residuals come from [esc, escEnd).
template <int P>
bool decodeSamples(Rans::Decoder& rans, const Rans::DecodeTable& table, std::uint8_t* o,
                   std::size_t m, const std::uint8_t*& esc, const std::uint8_t* escEnd) {
    constexpr unsigned n = meanLength<P>();
    unsigned sum = n / 2; // rounds the mean
    for (unsigned k = 1; k <= n; ++k) {
        sum += sampleAt(o, -std::ptrdiff_t(k));
    }
    unsigned last = sampleAt(o, -1);
    unsigned beforeLast = sampleAt(o, -2);
    const auto put = [&](std::size_t i, unsigned z) {
        unsigned r = ResidualOf[z];
        if (z == Escape) {
            if (escEnd - esc < 2) {
                return false;
            }
            z = unsigned(esc[0]) | unsigned(esc[1]) << 8;
            esc += 2;
            if (z < Escape || z > MaxZigzag) {
                return false;
            }
            r = (z >> 1) ^ (0u - (z & 1));
        }
        unsigned p;
        if constexpr (n > 0) {
            p = sum / n;
        } else if constexpr (P == Linear) {
            p = static_cast<unsigned>(std::clamp(2 * int(last) - int(beforeLast), 0, 4095));
        } else {
            p = last;
        }
        const unsigned x = (p + r) & 0xFFF;
        putSample(o, i, x);
        if constexpr (n > 0) {
            sum += x - sampleAt(o, std::ptrdiff_t(i) - std::ptrdiff_t(n));
        } else {
            beforeLast = last;
            last = x;
        }
        return true;
    };
    std::size_t i = 0;
    while (i + 1 < m) {
        const std::size_t safe = std::min((m - i) / 2, rans.safePairs());
        if (safe == 0) { // the last few bytes of the stream
            unsigned z0;
            unsigned z1;
            if (!rans.careful<0>(table, z0) || !rans.careful<1>(table, z1) || !put(i, z0) ||
                !put(i + 1, z1)) {
                return false;
            }
            i += 2;
            continue;
        }
        for (const std::size_t stop = i + 2 * safe; i < stop; i += 2) {
            const unsigned z0 = rans.fast<0>(table);
            const unsigned z1 = rans.fast<1>(table);
            if (!put(i, z0) || !put(i + 1, z1)) {
                return false;
            }
        }
    }
    if (i < m) {
        unsigned z0;
        if (!rans.careful<0>(table, z0) || !put(i, z0)) {
            return false;
        }
    }
    return rans.finished();
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void putChunk(std::vector<std::uint8_t>& out, Method m, const std::uint8_t* data, std::size_t n) {
    out.push_back(static_cast<std::uint8_t>(m));
    putU32(out, static_cast<std::uint32_t>(n));
    out.insert(out.end(), data, data + n);
}

// One zstd context of each kind per thread, kept: making one takes and clears more memory
// than a settings block or a short file takes to code. Their output is that of ZSTD_compress
// and ZSTD_decompress, which make a context for each call. Larger inputs, whose coding
// dwarfs the context, make their own, so the kept one stays small (the context holds tables
// for the largest input it has coded).
constexpr std::size_t KeptContextBytes = 64 * 1024;

struct ZstdContexts {
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> compress{ZSTD_createCCtx(),
                                                                  &ZSTD_freeCCtx};
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> expand{ZSTD_createDCtx(), &ZSTD_freeDCtx};
};

ZstdContexts& zstdContexts() {
    thread_local ZstdContexts contexts;
    return contexts;
}

std::size_t zstdCompress(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* src,
                         std::size_t n, int level) {
    ZSTD_CCtx* c = n <= KeptContextBytes ? zstdContexts().compress.get() : nullptr;
    return c ? ZSTD_compressCCtx(c, dst, capacity, src, n, level)
             : ZSTD_compress(dst, capacity, src, n, level);
}

std::size_t zstdExpand(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* src,
                       std::size_t n) {
    ZSTD_DCtx* d = zstdContexts().expand.get();
    return d ? ZSTD_decompressDCtx(d, dst, capacity, src, n)
             : ZSTD_decompress(dst, capacity, src, n);
}

// Raw bytes through zstd when that is smaller, else stored.
void putBytes(std::vector<std::uint8_t>& out, const std::uint8_t* raw, std::size_t n, int level) {
    if (n > 0) {
        std::vector<std::uint8_t> z(ZSTD_compressBound(n));
        const std::size_t zn = zstdCompress(z.data(), z.size(), raw, n, level);
        if (!ZSTD_isError(zn) && zn < n) {
            putChunk(out, Method::Zstd, z.data(), zn);
            return;
        }
    }
    putChunk(out, Method::Stored, raw, n);
}

// The block of samples s[base, base + m) coded with the best predictor; false when the coded
// block would not be smaller than the raw bytes.
bool codeSamples(const std::uint16_t* s, std::size_t base, std::size_t m,
                 std::vector<std::uint8_t>& block) {
    std::vector<std::uint16_t> z(m);
    int best = -1;
    double bestBits = 0;
    for (int p = 0; p < PredictorCount; ++p) {
        residualsOf(p, s, base, m, z.data());
        Rans::Counts counts{};
        std::size_t escapes = 0;
        for (std::uint16_t v : z) {
            ++counts[std::min<unsigned>(v, Escape)];
            escapes += v >= Escape;
        }
        double bits = 16.0 * double(escapes);
        for (std::uint32_t c : counts) {
            if (c > 0) {
                bits += c * std::log2(double(m) / c);
            }
        }
        if (best < 0 || bits < bestBits) {
            best = p;
            bestBits = bits;
        }
    }
    residualsOf(best, s, base, m, z.data());
    Rans::Counts counts{};
    std::vector<std::uint8_t> symbols(m);
    std::vector<std::uint8_t> escapes;
    for (std::size_t i = 0; i < m; ++i) {
        const unsigned v = z[i];
        symbols[i] = static_cast<std::uint8_t>(std::min(v, Escape));
        ++counts[symbols[i]];
        if (v >= Escape) {
            escapes.push_back(static_cast<std::uint8_t>(v));
            escapes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    const Rans::Table table = Rans::normalise(counts);
    block.clear();
    block.push_back(static_cast<std::uint8_t>(best));
    block.push_back(static_cast<std::uint8_t>(table.symbols - 1));
    for (int sym = 0; sym < table.symbols; ++sym) {
        unsigned f = table.freq[sym];
        while (f >= 0x80) {
            block.push_back(static_cast<std::uint8_t>(f | 0x80));
            f >>= 7;
        }
        block.push_back(static_cast<std::uint8_t>(f));
    }
    const std::size_t lengthAt = block.size();
    putU32(block, 0);
    Rans::encode(symbols.data(), m, table, block);
    const auto ransLength = static_cast<std::uint32_t>(block.size() - lengthAt - 4);
    for (int i = 0; i < 4; ++i) {
        block[lengthAt + i] = static_cast<std::uint8_t>(ransLength >> (8 * i));
    }
    block.insert(block.end(), escapes.begin(), escapes.end());
    return block.size() < 2 * m;
}

// A predicted block of m samples into the raw bytes o (64 words of history before it).
bool decodeBlock(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t* o, std::size_t m) {
    if (end - p < 2) {
        return false;
    }
    const int predictor = *p++;
    const int symbols = *p++ + 1;
    if (predictor >= PredictorCount) {
        return false;
    }
    std::array<std::uint16_t, 256> freq{};
    for (int sym = 0; sym < symbols; ++sym) {
        unsigned f = 0;
        for (int shift = 0;; shift += 7) {
            if (p == end || shift > 14) {
                return false;
            }
            const unsigned b = *p++;
            f |= (b & 0x7F) << shift;
            if (!(b & 0x80)) {
                break;
            }
        }
        if (f > Rans::Scale) {
            return false;
        }
        freq[sym] = static_cast<std::uint16_t>(f);
    }
    Rans::Table table;
    if (!Rans::fromFrequencies(freq.data(), symbols, table) || end - p < 4) {
        return false;
    }
    const std::uint32_t ransLength = getU32(p);
    p += 4;
    if (std::size_t(end - p) < ransLength) {
        return false;
    }
    Rans::DecodeTable decodeTable;
    Rans::buildDecodeTable(table, decodeTable);
    Rans::Decoder rans;
    if (!rans.begin(p, p + ransLength)) {
        return false;
    }
    const std::uint8_t* esc = p + ransLength;
    bool ok = false;
    switch (predictor) {
    case Previous:
        ok = decodeSamples<Previous>(rans, decodeTable, o, m, esc, end);
        break;
    case Linear:
        ok = decodeSamples<Linear>(rans, decodeTable, o, m, esc, end);
        break;
    case Mean4:
        ok = decodeSamples<Mean4>(rans, decodeTable, o, m, esc, end);
        break;
    case Mean16:
        ok = decodeSamples<Mean16>(rans, decodeTable, o, m, esc, end);
        break;
    default:
        ok = decodeSamples<Mean64>(rans, decodeTable, o, m, esc, end);
        break;
    }
    return ok && esc == end;
}

struct Layout {
    std::size_t prefix = 0; // bytes
    std::size_t words = 0;
    std::size_t tail = 0; // 0 or 1 byte
    std::size_t blocks() const {
        return (words + CmpFormat::BlockWords - 1) / CmpFormat::BlockWords;
    }
    std::size_t chunks() const { return 1 + blocks() + tail; }
};

Layout layoutOf(std::size_t n) {
    Layout l;
    l.prefix = std::min(n, CmpFormat::PrefixBytes);
    l.words = (n - l.prefix) / 2;
    l.tail = (n - l.prefix) % 2;
    return l;
}

std::uint32_t crcOf(const std::uint8_t* raw, std::size_t n) {
    return libdeflate_crc32(0, raw, n);
}

} // namespace

std::vector<std::uint8_t> compress(const std::uint8_t* raw, std::size_t size) {
    std::vector<std::uint8_t> out(CmpFormat::HeaderSize);
    out.reserve(size / 4 + 1024);
    const Layout l = layoutOf(size);
    putBytes(out, raw, l.prefix, PrefixZstdLevel);
    if (l.words > 0) {
        std::vector<std::uint16_t> s(PrefixWords + l.words);
        std::vector<std::uint16_t> words(l.words);
        for (std::size_t i = 0; i < PrefixWords; ++i) {
            s[i] = static_cast<std::uint16_t>((raw[2 * i] | raw[2 * i + 1] << 8) & 0xFFF);
        }
        const std::uint8_t* w = raw + l.prefix;
        for (std::size_t i = 0; i < l.words; ++i) {
            words[i] = static_cast<std::uint16_t>(w[2 * i] | w[2 * i + 1] << 8);
            s[PrefixWords + i] = words[i] & 0xFFF;
        }
        std::vector<std::uint8_t> block;
        for (std::size_t b = 0; b < l.blocks(); ++b) {
            const std::size_t first = b * CmpFormat::BlockWords;
            const std::size_t m = std::min(CmpFormat::BlockWords, l.words - first);
            const bool samples =
                std::all_of(words.begin() + long(first), words.begin() + long(first + m),
                            [](std::uint16_t v) { return v <= 0xFFF; });
            if (samples && codeSamples(s.data(), PrefixWords + first, m, block)) {
                putChunk(out, Method::Predicted, block.data(), block.size());
            } else {
                putBytes(out, w + 2 * first, 2 * m, BlockZstdLevel);
            }
        }
    }
    if (l.tail > 0) {
        putChunk(out, Method::Stored, raw + size - 1, 1);
    }
    CmpFormat::Header h;
    h.rawSize = size;
    h.payloadSize = out.size() - CmpFormat::HeaderSize;
    h.crc32 = crcOf(raw, size);
    CmpFormat::writeHeader(h, out.data());
    return out;
}

CmpError expand(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& raw) {
    raw.clear();
    CmpFormat::Header h;
    if (const CmpError e = CmpFormat::readHeader(data, size, h); e != CmpError::None) {
        return e;
    }
    const auto n = static_cast<std::size_t>(h.rawSize);
    const Layout l = layoutOf(n);
    const std::uint8_t* const begin = data + CmpFormat::HeaderSize;
    const std::uint8_t* const end = begin + h.payloadSize;

    // Walk the chunk headers first, so that a damaged or forged file is refused before the
    // raw data's memory is taken.
    struct Chunk {
        Method method;
        const std::uint8_t* p;
        std::size_t stored;
    };
    std::vector<Chunk> chunks;
    chunks.reserve(
        std::min<std::size_t>(l.chunks(), h.payloadSize / CmpFormat::ChunkHeaderSize + 1));
    const std::uint8_t* p = begin;
    for (std::size_t c = 0; c < l.chunks(); ++c) {
        if (std::size_t(end - p) < CmpFormat::ChunkHeaderSize) {
            return CmpError::Truncated;
        }
        if (p[0] > static_cast<std::uint8_t>(Method::Predicted)) {
            return CmpError::Corrupt;
        }
        const auto method = static_cast<Method>(p[0]);
        const std::size_t stored = getU32(p + 1);
        p += CmpFormat::ChunkHeaderSize;
        if (std::size_t(end - p) < stored) {
            return CmpError::Truncated;
        }
        chunks.push_back({method, p, stored});
        p += stored;
    }
    if (p != end) {
        return CmpError::Corrupt;
    }

    // Straight into the caller's buffer (its memory is reused when it has enough), emptied
    // again on any failure.
    raw.resize(n);
    std::uint8_t* const out = raw.data();
    std::uint32_t crc = 0;
    std::size_t at = 0;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const Chunk& k = chunks[c];
        const bool sampleBlock = c >= 1 && c <= l.blocks();
        const std::size_t first = sampleBlock ? (c - 1) * CmpFormat::BlockWords : 0;
        const std::size_t words =
            sampleBlock ? std::min(CmpFormat::BlockWords, l.words - first) : 0;
        const std::size_t rawLength = c == 0 ? l.prefix : sampleBlock ? 2 * words : 1;
        bool ok = false;
        switch (k.method) {
        case Method::Stored:
            ok = k.stored == rawLength;
            if (ok) {
                std::copy(k.p, k.p + k.stored, out + at);
            }
            break;
        case Method::Zstd: {
            const std::size_t got = zstdExpand(out + at, rawLength, k.p, k.stored);
            ok = !ZSTD_isError(got) && got == rawLength;
            break;
        }
        case Method::Predicted:
            // Every sample block follows the settings block, so the history is there.
            ok = sampleBlock && decodeBlock(k.p, k.p + k.stored, out + at, words);
            break;
        }
        if (!ok) {
            raw.clear();
            return CmpError::Corrupt;
        }
        // While the chunk is still in the cache.
        crc = libdeflate_crc32(crc, out + at, rawLength);
        at += rawLength;
    }
    if (crc != h.crc32) {
        raw.clear();
        return CmpError::ChecksumMismatch;
    }
    return CmpError::None;
}

} // namespace SampleCodec
