/*
 * Checks the report's number-to-text helpers and the batch CSV writer against fixed expected
 * strings. Each case table runs in a loop, with SCOPED_TRACE naming the case that fails.
 */
#include "core/report/ReportTexts.h"
#include "core/report/BatchCsv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Speeds in whole MHz or kHz get that unit, and any other speed falls back to plain Hz, as 123456
// does. A pre-trigger of -1 gives an empty text. The interval case shows the half-width, (6112.9 -
// 6087.5) / 2 = 12.7.
TEST(ReportTexts, FiguresAndUnits) {
    const struct {
        const char* name;
        std::string got, expected;
    } cases[] = {
        {"1 MHz", ReportTexts::sampleSpeedText(1000000), "1 MHz"},
        {"250 kHz", ReportTexts::sampleSpeedText(250000), "250 kHz"},
        {"odd speed", ReportTexts::sampleSpeedText(123456), "123456 Hz"},
        {"pre-trigger", ReportTexts::percentText(25), "25 %"},
        {"no pre-trigger", ReportTexts::percentText(-1), ""},
        {"time", ReportTexts::timeText(1.09649), "1.0965"},
        {"negative time", ReportTexts::timeText(-0.5), "-0.5000"},
        {"length", ReportTexts::lengthText(5.5024), "5.502"},
        {"VOD rounds half away", ReportTexts::vodText(6100.25), "6100.3"},
        {"VOD with interval", ReportTexts::vodWithCiText(6100, 6087.5, 6112.9), "6100.0 \u00b1 12.7"},
        {"R2", ReportTexts::r2Text(0.999987654), "0.99999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(ReportTexts, FooterNamesVersionAndTime) {
    // Pinning TZ to UTC lets time 0 come out as 1970-01-01 00:00 UTC whatever zone the machine
    // runs in.
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(ReportTexts::footerText("1.2.3", 0),
              "QN2Analyze 1.2.3, report made 1970-01-01 00:00 UTC");
}

// A field holding a comma, a quote, a line break or a leading blank is wrapped in quotes, with
// inner quotes doubled; an empty field stays empty.
TEST(BatchCsv, QuotesWhatSpreadsheetsWouldSplit) {
    const struct {
        const char* name;
        std::string field, written;
    } cases[] = {
        {"plain", "shot1.qn2", "shot1.qn2"},
        {"comma", "a,b", "\"a,b\""},
        {"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line break", "a\nb", "\"a\nb\""},
        {"leading blank", " a", "\" a\""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BatchCsv::field(c.field), c.written);
    }
    // Fields are joined by commas, so the empty last field leaves a trailing comma, and the line
    // ends in CRLF.
    EXPECT_EQ(BatchCsv::line({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

} // namespace
