// UTF-8 scanning with maximal-subpart replacement, decoding and encoding of
// single code points.
#include "platform/base/Utf8Codec.h"

#include <cstdint>

// Scan judges one sequence from its lead byte and reports how many bytes to step over; decoding
// and the well-formed length both rest on it, so they agree on where a sequence ends. Even a
// malformed sequence has a length of at least 1, so a loop that moves on by it cannot stall.
// Appending goes the other way and picks the byte count from the size of the code point.
Utf8Codec::Sequence Utf8Codec::Scan(std::string_view bytes, std::size_t pos)
{
    auto b0 = static_cast<std::uint8_t>(bytes[pos]);
    if (b0 < 0x80)
        return {1, true};
    std::size_t trail = 0;
    // The bounds of the second byte, narrowed below for four lead bytes: after E0 and F0 the
    // raised low bound shuts out overlong forms, after ED the lowered high bound shuts out the
    // surrogates, and after F4 it stops at U+10FFFF.
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        trail = 1;
    else if (b0 == 0xE0)
        trail = 2, lo = 0xA0;
    else if (b0 == 0xED)
        trail = 2, hi = 0x9F;
    else if (b0 >= 0xE1 && b0 <= 0xEF)
        trail = 2;
    else if (b0 == 0xF0)
        trail = 3, lo = 0x90;
    else if (b0 == 0xF4)
        trail = 3, hi = 0x8F;
    else if (b0 >= 0xF1 && b0 <= 0xF3)
        trail = 3;
    else
        return {1, false};
    for (std::size_t i = 1; i <= trail; ++i)
    {
        // The i bytes accepted so far are the maximal subpart. E2 82 41 gives length 2 and
        // malformed, and 41 is left to be scanned as a character of its own.
        if (pos + i >= bytes.size())
            return {i, false};
        auto b = static_cast<std::uint8_t>(bytes[pos + i]);
        if (b < lo || b > hi)
            return {i, false};
        // Only the second byte has a narrowed range; later ones take any continuation byte.
        lo = 0x80;
        hi = 0xBF;
    }
    return {trail + 1, true};
}

char32_t Utf8Codec::DecodeCodePoint(std::string_view bytes, std::size_t& pos)
{
    Utf8Codec::Sequence seq = Scan(bytes, pos);
    auto b0 = static_cast<std::uint8_t>(bytes[pos]);
    std::size_t start = pos;
    pos += seq.length;
    if (!seq.valid)
        return ReplacementChar;
    if (seq.length == 1)
        return b0;
    static constexpr std::uint8_t LeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    // The lead byte's payload bits, then six from each further byte: E2 82 AC goes 0x2, 0x82,
    // 0x20AC.
    char32_t cp = b0 & LeadMask[seq.length];
    for (std::size_t i = 1; i < seq.length; ++i)
        cp = cp << 6 | (static_cast<std::uint8_t>(bytes[start + i]) & 0x3F);
    return cp;
}

std::size_t Utf8Codec::WellFormedLength(std::string_view bytes, std::size_t pos)
{
    Utf8Codec::Sequence seq = Scan(bytes, pos);
    return seq.valid ? seq.length : 0;
}

void Utf8Codec::AppendCodePoint(char32_t cp, std::string& out)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
