// UTF-16 to and from UTF-8, code point by code point.
#include "platform/base/Utf16Codec.h"

#include "platform/base/Utf8Codec.h"

namespace
{

// Writes one UTF-16 unit as two bytes, low byte first. The conversions go through code points:
// those from 0x10000 up are split into a surrogate pair, and Decode joins pairs again. ToUtf8
// serialises its units with this function and reuses Decode, so broken input is treated alike in
// both.
void AppendUnit(char32_t unit, std::vector<std::uint8_t>& out)
{
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

bool IsSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDFFF;
}

} // namespace

std::vector<std::uint8_t> Utf16Codec::EncodeLittleEndian(std::string_view utf8)
{
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size() * 2);
    for (std::size_t pos = 0; pos < utf8.size();)
    {
        const char32_t cp = Utf8Codec::DecodeCodePoint(utf8, pos);
        if (cp < 0x10000)
        {
            AppendUnit(cp, out);
            continue;
        }
        // Splits 20 bits into two halves: 0x1F600 leaves 0xF600, whose top ten bits 0x3D give
        // 0xD83D and low ten bits 0x200 give 0xDE00.
        const char32_t v = cp - 0x10000;
        AppendUnit(0xD800 + (v >> 10), out);
        AppendUnit(0xDC00 + (v & 0x3FF), out);
    }
    return out;
}

std::string Utf16Codec::Decode(std::span<const std::uint8_t> bytes, bool bigEndian)
{
    auto unit = [&](std::size_t i) -> char16_t
    {
        // Reads two bytes, so callers must make sure that i + 1 is in range.
        return bigEndian ? static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])
                         : static_cast<char16_t>(bytes[i + 1] << 8 | bytes[i]);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
    {
        const char16_t u = unit(i);
        // A pair needs four bytes, so a high surrogate in the last whole unit is not looked past
        // and counts as unpaired.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size())
        {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                Utf8Codec::AppendCodePoint(0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00), out);
                // Skips the low surrogate; the loop's own step then skips the high one.
                i += 2;
                continue;
            }
        }
        // An unpaired surrogate becomes the replacement character, and the unit after it is still
        // decoded on its own.
        Utf8Codec::AppendCodePoint(IsSurrogate(u) ? Utf8Codec::ReplacementChar : char32_t(u), out);
    }
    // An odd byte left at the end gives one replacement character.
    if (i < bytes.size())
        Utf8Codec::AppendCodePoint(Utf8Codec::ReplacementChar, out);
    return out;
}

std::u16string Utf16Codec::FromUtf8(std::string_view text)
{
    std::u16string out;
    FromUtf8(text, out);
    return out;
}

void Utf16Codec::FromUtf8(std::string_view text, std::u16string& out)
{
    // Earlier content is dropped, so a caller can pass the same string again and again.
    out.clear();
    for (std::size_t pos = 0; pos < text.size();)
    {
        const char32_t cp = Utf8Codec::DecodeCodePoint(text, pos);
        if (cp < 0x10000)
        {
            out.push_back(static_cast<char16_t>(cp));
            continue;
        }
        const char32_t v = cp - 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
}

std::string Utf16Codec::ToUtf8(const char16_t* text)
{
    // Null gives an empty string; other text must end with a zero unit, which sets its length.
    return text == nullptr ? std::string() : ToUtf8(std::u16string_view(text));
}

std::string Utf16Codec::ToUtf8(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text)
        AppendUnit(unit, bytes);
    // False matches the low-byte-first order AppendUnit writes, whatever the machine's own byte
    // order is.
    return Decode(bytes, false);
}
