// UTF-16 conversion of host text, one code point at a time.
#include "platform/base/Utf16Codec.h"

#include "platform/base/Utf8Codec.h"

std::u16string Utf16Codec::FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const char32_t cp = Utf8Codec::DecodeCodePoint(text, pos);
        if (cp < 0x10000)
        {
            out.push_back(static_cast<char16_t>(cp));
        }
        else
        {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16Codec::ToUtf8(const char16_t* text)
{
    return text == nullptr ? std::string() : ToUtf8(std::u16string_view(text));
}

std::string Utf16Codec::ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t unit = text[i];
        char32_t cp = unit;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
        {
            cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (unit >= 0xD800 && unit < 0xE000)
        {
            cp = Utf8Codec::ReplacementChar;
        }
        Utf8Codec::AppendCodePoint(cp, out);
    }
    return out;
}
