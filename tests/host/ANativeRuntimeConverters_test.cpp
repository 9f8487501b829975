// The native side's code-page converters: code page 936 as UTF-8, other code
// pages through iconv, the length query, a buffer one unit short, and input
// they refuse.
#include "host/ANativeRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Each row goes through up to three calls: a null buffer of size 0 asks for the length, a buffer
// of exactly that length must be filled, and one a byte shorter must be refused. Refused rows stop
// after the first call, empty ones after the second.
TEST(ANativeRuntimeConvertersTest, WideToCodePage)
{
    struct Case
    {
        const char* what;
        int codePage;
        std::u16string input;
        int inLen;
        // Counted in bytes, not in UTF-16 units: the two characters of the first row take three
        // bytes each, so 2 units give 6.
        int expected; // -1: refused
        std::string bytes;
    };
    const Case cases[] = {
        {"936 is UTF-8", 936, u"\u4e2d\u6587", 2, 6, "\xe4\xb8\xad\xe6\x96\x87"},
        {"a Western code page", 1252, u"caf\u00e9", 4, 4, "caf\xe9"},
        {"part of the input", 936, u"abc", 2, 2, "ab"},
        {"empty input", 936, u"", 0, 0, ""},
        {"a character the code page lacks", 1252, u"\u4e2d", 1, -1, ""},
        {"an unknown code page", 99999, u"a", 1, -1, ""},
        {"a negative length", 936, u"a", -1, -1, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ANativeRuntime::WcsToMbsConverter(c.codePage, c.input.data(), c.inLen, nullptr, 0),
                  c.expected)
            << c.what << ": the length query";
        if (c.expected < 0)
            continue;
        // The filler is longer than the longest result (6 bytes), so the byte just past the output
        // shows whether anything was written beyond it.
        std::string out(16, '#');
        ASSERT_EQ(
            ANativeRuntime::WcsToMbsConverter(c.codePage, c.input.data(), c.inLen, out.data(), c.expected),
            c.expected)
            << c.what;
        EXPECT_EQ(out.substr(0, c.bytes.size()), c.bytes) << c.what;
        EXPECT_EQ(out[c.bytes.size()], '#') << c.what << ": no terminator";
        // With nothing to write there is no shorter buffer to try: expected - 1 would be a size of
        // -1.
        if (c.expected == 0)
            continue;
        std::string small(16, '#');
        EXPECT_EQ(ANativeRuntime::WcsToMbsConverter(c.codePage, c.input.data(), c.inLen, small.data(),
                                                    c.expected - 1),
                  -1)
            << c.what;
        EXPECT_EQ(small, std::string(16, '#')) << c.what << ": a refused buffer is untouched";
    }
}

TEST(ANativeRuntimeConvertersTest, CodePageToWide)
{
    // Two characters of three bytes and "!" make the 7 bytes passed below and 3 units out, so the
    // fourth "#" must survive.
    const std::string utf8 = "\xe4\xb8\xad\xe6\x96\x87!";
    EXPECT_EQ(ANativeRuntime::MbsToWcsConverter(936, utf8.data(), 7, nullptr, 0), 3);
    std::u16string out(4, u'#');
    ASSERT_EQ(ANativeRuntime::MbsToWcsConverter(936, utf8.data(), 7, out.data(), 3), 3);
    EXPECT_EQ(out, u"\u4e2d\u6587!#");
    std::u16string small(4, u'#');
    EXPECT_EQ(ANativeRuntime::MbsToWcsConverter(936, utf8.data(), 7, small.data(), 2), -1);
    EXPECT_EQ(small, u"####");

    const std::string western = "caf\xe9";
    // The buffer still holds the previous result; this one fills all four units, so the whole
    // string can be compared.
    ASSERT_EQ(ANativeRuntime::MbsToWcsConverter(1252, western.data(), 4, out.data(), 4), 4);
    EXPECT_EQ(out, u"caf\u00e9");
    EXPECT_EQ(ANativeRuntime::MbsToWcsConverter(936, "\xff", 1, nullptr, 0), -1) << "malformed UTF-8";
}

} // namespace
