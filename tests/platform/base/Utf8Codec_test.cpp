// Single code points: decoding with replacement and encoding again.
#include "platform/base/Utf8Codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Walks a byte string by a position that each decode moves on, then encodes the code points again.
// The cut-off sequence at the end becomes one U+FFFD, so the result differs from the input only
// there.
const std::string R = "\xEF\xBF\xBD"; // U+FFFD

TEST(Utf8Codec, DecodeCodePointAdvancesPastEachCharacter)
{
    std::string text = "A\xC3\xA9\xF0\x9F\x98\x80\xE2\x82";
    std::size_t pos = 0;
    std::vector<char32_t> cps;
    while (pos < text.size())
        cps.push_back(Utf8Codec::DecodeCodePoint(text, pos));
    EXPECT_EQ(cps, (std::vector<char32_t>{U'A', 0xE9, 0x1F600, 0xFFFD}));

    std::string encoded;
    for (char32_t cp : cps)
        Utf8Codec::AppendCodePoint(cp, encoded);
    EXPECT_EQ(encoded, "A\xC3\xA9\xF0\x9F\x98\x80" + R);
}

} // namespace
