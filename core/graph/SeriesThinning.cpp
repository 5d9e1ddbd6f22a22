#include "core/graph/SeriesThinning.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SeriesThinning {

namespace {

constexpr std::size_t kWords = 1u << 14;
constexpr std::uint16_t kWordMask = kWords - 1;

// Where a bucket's extremes lie, as positions in the bucket.
struct Extremes {
    long maxAt = 0;
    long minAt = 0;
    bool flat = false; // every value of the bucket is the same
};

// Any table with an order: keys joined with their positions (key << 32 | position, the position
// inverted for the maximum so that max() prefers the earliest), in two chains for even and odd
// positions that the merge joins without losing the order.
Extremes byOrder(const std::uint16_t* w, std::size_t stride, const std::uint16_t* order,
                 std::uint32_t n) {
    constexpr std::uint64_t kLast = 0xFFFFFFFFu;
    std::uint64_t hi0 = 0, hi1 = 0, lo0 = ~std::uint64_t{0}, lo1 = ~std::uint64_t{0};
    std::uint32_t k = 0;
    for (; k + 1 < n; k += 2) {
        const std::uint64_t a = order[w[0] & kWordMask];
        const std::uint64_t b = order[w[stride] & kWordMask];
        w += 2 * stride;
        hi0 = std::max(hi0, a << 32 | (kLast - k));
        hi1 = std::max(hi1, b << 32 | (kLast - k - 1));
        lo0 = std::min(lo0, a << 32 | k);
        lo1 = std::min(lo1, b << 32 | (k + 1));
    }
    if (k < n) {
        const std::uint64_t a = order[w[0] & kWordMask];
        hi0 = std::max(hi0, a << 32 | (kLast - k));
        lo0 = std::min(lo0, a << 32 | k);
    }
    const std::uint64_t hi = std::max(hi0, hi1);
    const std::uint64_t lo = std::min(lo0, lo1);
    Extremes e;
    e.maxAt = static_cast<long>(kLast - (hi & kLast));
    e.minAt = static_cast<long>(lo & kLast);
    e.flat = (hi >> 32) == (lo >> 32);
    return e;
}

#if defined(__SSE2__)
// A monotone table on adjacent words, eight at a time and without looking values up: the
// extreme values belong to the highest and lowest word (after the clamp to the table), and the
// first word of equal value is the first one in the flat run of the extreme word. Buckets of 8 to
// 64 words; the last load of a bucket overlaps the one before instead of reading past it.
class MonotoneBuckets {
public:
    explicit MonotoneBuckets(const WordTable& t)
        : table_(t), mask_(_mm_set1_epi16(static_cast<short>(kWordMask))),
          top_(_mm_set1_epi16(static_cast<short>(t.top))) {}

    Extremes operator()(const std::uint16_t* w, std::uint32_t n) const {
        __m128i hi = clamped(w, 0);
        __m128i lo = hi;
        for (std::uint32_t k = 8; k < n; k += 8) {
            const __m128i c = clamped(w, std::min(k, n - 8));
            hi = _mm_max_epi16(hi, c);
            lo = _mm_min_epi16(lo, c);
        }
        const auto highest = static_cast<std::uint16_t>(horizontal(hi, true));
        const auto lowest = static_cast<std::uint16_t>(horizontal(lo, false));
        // The words of the bucket's highest value and of its lowest value.
        const std::uint16_t fromHigh = table_.flatLo[highest];
        const std::uint16_t toLow = table_.flatHi[lowest];
        const long atHigh = firstAtLeast(w, n, fromHigh);
        const long atLow = firstAtMost(w, n, toLow);
        Extremes e;
        e.flat = fromHigh <= lowest;
        e.maxAt = table_.direction > 0 ? atHigh : atLow;
        e.minAt = table_.direction > 0 ? atLow : atHigh;
        return e;
    }

private:
    __m128i clamped(const std::uint16_t* w, std::uint32_t at) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + at));
        return _mm_min_epi16(_mm_and_si128(v, mask_), top_);
    }

    static int horizontal(__m128i v, bool highest) {
        const auto pick = [highest](__m128i a, __m128i b) {
            return highest ? _mm_max_epi16(a, b) : _mm_min_epi16(a, b);
        };
        v = pick(v, _mm_shuffle_epi32(v, 0x4E));
        v = pick(v, _mm_shuffle_epi32(v, 0xB1));
        v = pick(v, _mm_shufflelo_epi16(v, 0xB1));
        return _mm_cvtsi128_si32(v) & 0xFFFF;
    }

    // Bit 2k of the answer is set where word k of the bucket passes; the last load overlaps.
    template <class Pass>
    std::uint64_t passing(const std::uint16_t* w, std::uint32_t n, Pass pass) const {
        std::uint64_t bits = 0;
        for (std::uint32_t k = 0; k < n; k += 8) {
            const std::uint32_t at = std::min(k, n - 8);
            const auto m = static_cast<std::uint32_t>(_mm_movemask_epi8(pass(clamped(w, at))));
            bits |= std::uint64_t{m} << (2 * at);
        }
        return bits;
    }

    long firstAtLeast(const std::uint16_t* w, std::uint32_t n, std::uint16_t from) const {
        const __m128i below = _mm_set1_epi16(static_cast<short>(from - 1));
        return __builtin_ctzll(
                   passing(w, n, [&](__m128i c) { return _mm_cmpgt_epi16(c, below); })) /
               2;
    }

    long firstAtMost(const std::uint16_t* w, std::uint32_t n, std::uint16_t to) const {
        const __m128i above = _mm_set1_epi16(static_cast<short>(to + 1));
        return __builtin_ctzll(
                   passing(w, n, [&](__m128i c) { return _mm_cmplt_epi16(c, above); })) /
               2;
    }

    const WordTable& table_;
    __m128i mask_;
    __m128i top_;
};
#endif

} // namespace

WordTable wordTable(const std::vector<double>& table) {
    WordTable t;
    if (table.empty()) {
        return t;
    }
    t.top = std::min(table.size(), kWords) - 1;
    const auto begin = table.begin();
    const auto end = begin + static_cast<long>(t.top) + 1;
    if (std::any_of(begin, end, [](double v) { return std::isnan(v); })) {
        return t;
    }
    // A table that only rises or only falls ranks its values in one pass; others are sorted.
    bool up = true, down = true;
    for (auto v = begin + 1; v != end; ++v) {
        up = up && *v >= *(v - 1);
        down = down && *v <= *(v - 1);
    }
    t.order.resize(kWords);
    if (up || down) {
        std::size_t distinct = 1;
        for (auto v = begin + 1; v != end; ++v) {
            distinct += *v != *(v - 1);
        }
        std::size_t rank = up ? 0 : distinct - 1;
        t.order[0] = static_cast<std::uint16_t>(rank);
        for (std::size_t w = 1; w <= t.top; ++w) {
            if (table[w] != table[w - 1]) {
                rank = up ? rank + 1 : rank - 1;
            }
            t.order[w] = static_cast<std::uint16_t>(rank);
        }
    } else {
        std::vector<double> distinct(begin, end);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (std::size_t w = 0; w <= t.top; ++w) {
            t.order[w] = static_cast<std::uint16_t>(
                std::lower_bound(distinct.begin(), distinct.end(), table[w]) - distinct.begin());
        }
    }
    // Words beyond the table read as its last entry.
    std::fill(t.order.begin() + static_cast<long>(t.top) + 1, t.order.end(), t.order[t.top]);
    t.direction = up ? 1 : down ? -1 : 0;
    if (t.direction != 0) {
        t.flatLo.resize(t.top + 1);
        t.flatHi.resize(t.top + 1);
        for (std::size_t w = 0; w <= t.top; ++w) {
            const bool same = w > 0 && t.order[w] == t.order[w - 1];
            t.flatLo[w] = same ? t.flatLo[w - 1] : static_cast<std::uint16_t>(w);
        }
        for (std::size_t w = t.top + 1; w-- > 0;) {
            const bool same = w < t.top && t.order[w] == t.order[w + 1];
            t.flatHi[w] = same ? t.flatHi[w + 1] : static_cast<std::uint16_t>(w);
        }
    }
    return t;
}

Result minMaxWords(const Request& r, const Words& words, std::vector<double>& x,
                   std::vector<double>& y) {
    Result result;
    const long bucket = detail::beginSeries(r, result, x, y);
    if (bucket == 0) {
        return result;
    }
    const long count = r.last - r.first + 1;
    const WordTable& order = *words.order;
    detail::Series series(x.data(), y.data(), r.t0, r.dt);
    const auto emit = [&](long k) {
        const std::size_t w = words.first[static_cast<std::size_t>(k) * words.stride] & kWordMask;
        series.emit(r.first + k, words.table[std::min(w, order.top)]);
    };
#if defined(__SSE2__)
    const bool adjacent = words.stride == 1 && order.direction != 0;
    const MonotoneBuckets monotone(order);
#endif
    for (long start = 0; start < count; start += bucket) {
        const auto n = static_cast<std::uint32_t>(std::min(bucket, count - start));
        if (n == 1) {
            emit(start);
            continue;
        }
        const std::uint16_t* w = words.first + static_cast<std::size_t>(start) * words.stride;
        Extremes e;
#if defined(__SSE2__)
        if (adjacent && n >= 8 && n <= 32) {
            e = monotone(w, n);
        } else
#endif
        {
            e = byOrder(w, words.stride, order.order.data(), n);
        }
        if (e.flat) {
            emit(start);
            emit(start + n - 1);
        } else {
            emit(start + std::min(e.minAt, e.maxAt));
            emit(start + std::max(e.minAt, e.maxAt));
        }
    }

    detail::endSeries(series, result, x, y);
    return result;
}

} // namespace SeriesThinning
