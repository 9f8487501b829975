// Lower-case hexadecimal text of a digest's bytes, two digits a byte, no
// separators.
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline std::string LowerHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes)
    {
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}
