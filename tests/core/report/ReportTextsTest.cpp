#include "core/report/ReportTexts.h"
#include "core/report/BatchCsv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ReportTexts, FiguresAndUnits) {
    const struct {
        const char* name;
        std::string got, expected;
    } cases[] = {
        {"1 MHz", ReportTexts::sSampleSpeed(1000000), "1 MHz"},
        {"250 kHz", ReportTexts::sSampleSpeed(250000), "250 kHz"},
        {"odd speed", ReportTexts::sSampleSpeed(123456), "123456 Hz"},
        {"pre-trigger", ReportTexts::sPercent(25), "25 %"},
        {"no pre-trigger", ReportTexts::sPercent(-1), ""},
        {"time", ReportTexts::sTime(1.09649), "1.0965"},
        {"negative time", ReportTexts::sTime(-0.5), "-0.5000"},
        {"length", ReportTexts::sLength(5.5024), "5.502"},
        {"VOD rounds half away", ReportTexts::sVod(6100.25), "6100.3"},
        {"VOD with interval", ReportTexts::sVodWithCi(6100, 6087.5, 6112.9), "6100.0 \u00b1 12.7"},
        {"R2", ReportTexts::sR2(0.999987654), "0.99999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(ReportTexts, FooterNamesVersionAndTime) {
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(ReportTexts::sFooter("1.2.3", 0),
              "QN2Analyze 1.2.3, report made 1970-01-01 00:00 UTC");
}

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
        EXPECT_EQ(BatchCsv::sField(c.field), c.written);
    }
    EXPECT_EQ(BatchCsv::sLine({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

} // namespace
