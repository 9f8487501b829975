// Hexadecimal text of a digest's bytes, two digits a byte, no separators, in
// lower or upper case.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace HexTextDetail
{

inline std::string Hex(std::span<const std::uint8_t> bytes, const char (&digits)[17])
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes)
    {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

} // namespace HexTextDetail

inline std::string LowerHex(std::span<const std::uint8_t> bytes)
{
    return HexTextDetail::Hex(bytes, "0123456789abcdef");
}

inline std::string UpperHex(std::span<const std::uint8_t> bytes)
{
    return HexTextDetail::Hex(bytes, "0123456789ABCDEF");
}
