// The char16_t forms of the UTF-16 codec that the patcher's texts use: round
// trips with a surrogate pair, replacement of malformed input, the zero end.
#include "platform/base/Utf16Codec.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

TEST(Utf16Codec, CharacterFormsRoundTripAndReplaceMalformedInput)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string units = Utf16Codec::FromUtf8(text);
    EXPECT_EQ(units, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(Utf16Codec::ToUtf8(units), text);

    EXPECT_EQ(Utf16Codec::FromUtf8("x\xFFy"), (std::u16string{u'x', 0xFFFD, u'y'}));
    const char16_t unpaired[] = {u'a', 0xDC00, 0xD800, 0};
    EXPECT_EQ(Utf16Codec::ToUtf8(std::u16string_view(unpaired)), "a" + R + R);
}

TEST(Utf16Codec, ZeroTerminatedTextEndsAtItsZeroUnit)
{
    const char16_t text[] = {u'o', u'k', 0, u'x', 0};
    EXPECT_EQ(Utf16Codec::ToUtf8(text), "ok");
    EXPECT_EQ(Utf16Codec::ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

} // namespace
