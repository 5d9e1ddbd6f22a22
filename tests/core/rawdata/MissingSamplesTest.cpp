/*
 * Checks which 1-based, inclusive runs of file words are missing when only the first received ring
 * words arrived, by comparing sampled file words against the ring index that RawDataOrder gives
 * them. It also checks the runs' text form and a parser that clips runs to the file length and
 * rejects malformed text.
 */
#include "core/rawdata/MissingSamples.h"
#include "core/rawdata/RawDataOrder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace MissingSamples {
// Declared in the runs' own namespace so that EXPECT_EQ finds it by argument lookup; PrintTo lets
// gtest print a run as first-last.
bool operator==(const Run& a, const Run& b) {
    return a.first == b.first && a.last == b.last;
}
void PrintTo(const Run& r, std::ostream* os) {
    *os << r.first << "-" << r.last;
}
} // namespace MissingSamples

namespace {

using Runs = std::vector<MissingSamples::Run>;

TEST(MissingSamples, RunsOfTheFileThatTheRingNeverDelivered) {
    // The ring holds 1,048,576 words; the file wraps from (atrig - pre-trigger) mod n.
    constexpr long n = RawDataOrder::RingWords;
    const struct {
        const char* name;
        long atrig, preTrigger, received;
        Runs runs;
    } cases[] = {
        // Broke off at 40 %: the ring's first 419,430 words arrived; the file starts at ring
        // word 808,501, so it wraps.
        {"40 %, file wraps", 22068, 262143, 419430, {{1, 240075}, {659506, n}}},
        {"everything", 22068, 262143, n, {}},
        {"more than everything", 22068, 262143, n + 5, {}},
        {"nothing", 22068, 262143, 0, {{1, n}}},
        {"nothing, negative", 5, 262143, -3, {{1, n}}},
        {"file starts at ring word 0", 262143, 262143, 1000, {{1001, n}}},
        {"100 % pre-trigger", 500000, 1048576, 600000, {{100001, 548576}}},
        {"one word missing at the end of the ring", 0, 0, n - 1, {{n, n}}},
    };
    // 40 % case traced: the file starts at ring word 22068 - 262143 + n = 808501. File words
    // 1–240075 come from ring words 808501 to n-1, which were never received, and ring words
    // 419430–808500 give file words 659506–n.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Runs runs = MissingSamples::runsNotReceived(c.atrig, c.preTrigger, c.received);
        EXPECT_EQ(runs, c.runs);
        // Every missing file word, and no other, comes from a ring word not received.
        for (long i = 0; i < n; i += 997) {
            const long ring = RawDataOrder::ringIndexOfFileWord(c.atrig, c.preTrigger, i);
            bool inRun = false;
            for (const auto& r : runs) {
                inRun = inRun || (i + 1 >= r.first && i + 1 <= r.last);
            }
            EXPECT_EQ(inRun, ring >= c.received) << "file word " << i;
        }
        // The missing count equals n minus the received count clamped to 0..n.
        EXPECT_EQ(MissingSamples::count(runs),
                  std::max(0L, n - std::min(n, std::max(0L, c.received))));
    }
}

TEST(MissingSamples, TheKeyReadsBackAndNothingElseReads) {
    const Runs runs = {{1, 240075}, {659506, 1048576}};
    EXPECT_EQ(MissingSamples::text(runs), "1-240075,659506-1048576");
    Runs back;
    // The text form reads back to the same runs.
    ASSERT_TRUE(MissingSamples::parse(MissingSamples::text(runs), 1048576, back));
    EXPECT_EQ(back, runs);
    // Spaces around numbers and separators are accepted.
    ASSERT_TRUE(MissingSamples::parse(" 5 - 9 , 20-30 ", 1048576, back));
    EXPECT_EQ(back, (Runs{{5, 9}, {20, 30}}));
    ASSERT_TRUE(MissingSamples::parse("", 100, back));
    EXPECT_TRUE(back.empty());
    // A raw file shorter than the runs: what lies beyond it is cut off.
    ASSERT_TRUE(MissingSamples::parse("1-10,50-200,300-400", 120, back));
    EXPECT_EQ(back, (Runs{{1, 10}, {50, 120}}));

    // Rejected texts include zero or reversed bounds, touching or out-of-order runs, a wrong
    // separator, trailing text, signs, decimals and a number too large for a long.
    const char* damaged[] = {"5",       "5-",      "-5",      "0-3",   "9-5",
                             "1-5,5-9", "6-9,1-3", "1-5;7-9", "1-5,",  "1-2-3",
                             "a-b",     "1.5-3",   "+1-3",    "1-3 x", "1-99999999999999999999"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // The runs are filled first so the test can see that a failed parse empties them.
        back = {{1, 1}};
        EXPECT_FALSE(MissingSamples::parse(text, 1048576, back));
        EXPECT_TRUE(back.empty());
    }
}

} // namespace
