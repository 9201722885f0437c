// Basic::PrintableText: what a file name may hold, made safe for one terminal line.

#include "basic/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SPrintableCase {
    const char* name;
    // A std::string rather than a C string, because the NulAndDel case holds a zero byte in the
    // middle and passes its length, 4, explicitly.
    std::string text;
    std::string printed;
};

class PrintableText : public testing::TestWithParam<SPrintableCase> {};

// The expected text is compared whole, so these cases also fix what must pass through unchanged:
// quotes, valid UTF-8 and backslashes. As a backslash is not doubled, a real newline and a typed
// backslash followed by n print alike, and the result cannot be turned back into the name.
TEST_P(PrintableText, EscapesWhatATerminalWouldObey) {
    EXPECT_EQ(Basic::PrintableText(GetParam().text), GetParam().printed);
}

// Some literals are split because a hex escape takes every hex digit that follows: unsplit, \x9b
// before 31m would swallow the 3 and the 1. The case names become test names, so they hold letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(
    Basic, PrintableText,
    testing::Values(SPrintableCase{"Plain", "src/100-red.tga", "src/100-red.tga"},
                    SPrintableCase{"Newline", "src/a\nb.tga", "src/a\\nb.tga"},
                    SPrintableCase{"TabAndReturn", "a\tb\rc", "a\\tb\\rc"},
                    SPrintableCase{"Escape", "\x1b[31mred.tga", "\\x1b[31mred.tga"},
                    SPrintableCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                    SPrintableCase{"BackslashStays", "a\\nb", "a\\nb"},
                    SPrintableCase{"QuotesStay", "say \"hi\"", "say \"hi\""},
                    SPrintableCase{"Utf8Stays", "s\xc3\xa9rie-\xe2\x82\xac-\xf0\x9f\x98\x80.tga",
                                   "s\xc3\xa9rie-\xe2\x82\xac-\xf0\x9f\x98\x80.tga"},
                    SPrintableCase{"C1Control",
                                   "a\xc2\x9b"
                                   "31m",
                                   "a\\u009b31m"},
                    SPrintableCase{"RawCsiByte",
                                   "a\x9b"
                                   "b",
                                   "a\\x9bb"},
                    SPrintableCase{"Latin1", "caf\xe9.tga", "caf\\xe9.tga"},
                    SPrintableCase{"Truncated", "a\xe2\x82", "a\\xe2\\x82"},
                    SPrintableCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
                    SPrintableCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                    SPrintableCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    [](const testing::TestParamInfo<SPrintableCase>& param) { return param.param.name; });

} // namespace
