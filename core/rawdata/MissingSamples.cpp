/*
 * Works out, writes and reads the runs of 1-based sample numbers that were lost when a ring
 * download stopped early. runsNotReceived maps the unreceived tail of the ring onto file positions
 * through RawDataOrder. text and parse turn runs into the "first-last,first-last" form and back,
 * and count totals them.
 */
#include "core/rawdata/MissingSamples.h"

#include "core/rawdata/RawDataOrder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace MissingSamples {

std::vector<Run> runsNotReceived(long atrig, long preTriggerPts, long ringReceived) {
    constexpr long n = RawDataOrder::RingWords;
    const long received = std::clamp(ringReceived, 0L, n);
    if (received == n) {
        return {};
    }
    if (received == 0) {
        return {{1, n}};
    }
    // Ring word r lies at file word (r - start) mod n: the words from `received` on are one
    // stretch of the ring, which the file may split at its end.
    const long start = RawDataOrder::ringIndexOfFileWord(atrig, preTriggerPts, 0);
    // Taken modulo twice so the result is never negative. Example with an 8-word ring, start 6 and
    // received 5: first = (5-6+8)%8 = 7 and count = 3; since 7+3 > 8, the runs are 1-2 and 8-8.
    const long first = ((received - start) % n + n) % n;
    const long count = n - received;
    if (first + count <= n) {
        return {{first + 1, first + count}};
    }
    // The low run comes first so the runs stay in increasing order.
    return {{1, first + count - n}, {first + 1, n}};
}

std::string text(const std::vector<Run>& runs) {
    std::string text;
    for (const Run& r : runs) {
        // A comma goes before every run except the first.
        text += (text.empty() ? "" : ",") + std::to_string(r.first) + "-" + std::to_string(r.last);
    }
    return text;
}

namespace {

// A decimal number of at most 18 digits at text[at], which then points after it.
bool number(const std::string& text, std::size_t& at, long& value) {
    // At most 18 digits, so v cannot overflow long long; a 19th digit makes the number invalid.
    const std::size_t from = at;
    long long v = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           at - from < 18) {
        v = v * 10 + (text[at] - '0');
        ++at;
    }
    if (at == from || (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))) {
        return false;
    }
    // The LONG_MAX clamp only matters where long is narrower than long long.
    value = v > LONG_MAX ? LONG_MAX : static_cast<long>(v);
    return true;
}

void skipBlanks(const std::string& text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
}

} // namespace

bool parse(const std::string& text, long samples, std::vector<Run>& result) {
    result.clear();
    std::vector<Run> runs;
    std::size_t at = 0;
    skipBlanks(text, at);
    // Empty or blank text means no runs and is accepted.
    if (at == text.size()) {
        return true;
    }
    long previous = 0;
    for (;;) {
        Run r;
        skipBlanks(text, at);
        if (!number(text, at, r.first)) {
            return false;
        }
        skipBlanks(text, at);
        if (at >= text.size() || text[at] != '-') {
            return false;
        }
        ++at;
        skipBlanks(text, at);
        // first must lie beyond the previous run's last, so runs increase and never share a
        // sample.
        if (!number(text, at, r.last) || r.first < 1 || r.last < r.first || r.first <= previous) {
            return false;
        }
        previous = r.last;
        // A run starting past samples is dropped and a run crossing it is cut. With samples 100,
        // "90-120" becomes 90-100 and "150-160" is dropped, while the rest of the text is still
        // checked.
        if (r.first <= samples) {
            r.last = std::min(r.last, samples);
            runs.push_back(r);
        }
        skipBlanks(text, at);
        if (at == text.size()) {
            break;
        }
        if (text[at] != ',') {
            return false;
        }
        ++at;
    }
    // result is set only on success; every failure returns with it emptied by the clear at the
    // start.
    result = std::move(runs);
    return true;
}

long count(const std::vector<Run>& runs) {
    long n = 0;
    for (const Run& r : runs) {
        // Both ends count, so the run 5-7 holds 3 samples.
        n += r.last - r.first + 1;
    }
    return n;
}

} // namespace MissingSamples
