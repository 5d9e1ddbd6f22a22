/*
 * Tests the conversion between real line breaks and the stored "[nl]" marker, and that messages
 * reach the installed ScriptedUserInteraction with their markers expanded.
 */
#include "core/base/Messages.h"
#include "core/base/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace {

// Each CR, LF or CR LF counts as one break, so LF CR and CR CR LF each give two markers.
TEST(Messages, LineBreakMarkers) {
    EXPECT_EQ(Messages::nlToLineBreaks("a[nl]b[nl]"), "a\r\nb\r\n");
    const struct {
        const char* name;
        const char* text;
        const char* stored;
    } breaks[] = {
        {"CR LF", "a\r\nb", "a[nl]b"},
        {"lone CR keeps what follows", "a\r\nb\rc", "a[nl]b[nl]c"},
        {"lone LF", "one\ntwo\n", "one[nl]two[nl]"},
        {"LF CR is two breaks", "a\n\rb", "a[nl][nl]b"},
        {"CR CR LF", "a\r\r\nb", "a[nl][nl]b"},
        {"no break", "plain", "plain"},
    };
    for (const auto& b : breaks) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(Messages::lineBreaksToNl(b.text), b.stored);
    }
}

TEST(Messages, ShowMessageIsTitledAndBreaksLines) {
    ScriptedUserInteraction ui;
    Messages::showMessage("first[nl]second");
    Messages::showTitledMessage("Title", "x");
    ASSERT_EQ(ui.shown().size(), 2u);
    // An untitled message is shown under "  Message", two leading blanks included.
    EXPECT_EQ(ui.shown()[0].title, "  Message");
    EXPECT_EQ(ui.shown()[0].text, "first\r\nsecond");
    EXPECT_EQ(ui.shown()[1].title, "Title");
}

} // namespace
