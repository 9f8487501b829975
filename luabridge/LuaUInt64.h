// LuaUInt64 and LuaInt64: 64-bit integers in the form in which they cross
// the Lua boundary, an 8-byte string (least significant byte first; the
// two's-complement bits for signed values), and arithmetic on that form.
// Producing the form always yields 8 bytes; reading it uses the first 8
// bytes and throws ArgumentException when there are fewer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

using Int64Bytes = std::array<std::uint8_t, 8>;

class LuaUInt64
{
public:
    static Int64Bytes UInt64ToBytes(std::uint64_t value);
    static std::uint64_t BytesToUInt64(std::span<const std::uint8_t> bytes);
    // high * 2^32 + low.
    static Int64Bytes Make(std::uint32_t high, std::uint32_t low);
    // The decimal text's value (blanks around it allowed, an optional "+");
    // 0 when it does not parse or is out of range.
    static Int64Bytes FromString(std::string_view text);
    static Int64Bytes And(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
    static Int64Bytes Or(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
    static Int64Bytes Xor(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
    static Int64Bytes Not(std::span<const std::uint8_t> a);
    // Truncated toward zero; a negative value goes through the signed
    // conversion (-1 gives all bits set); out of range saturates; NaN is 0.
    static Int64Bytes FromDouble(double value);
    static double ToDouble(std::span<const std::uint8_t> bytes);
    static std::string ToString(std::span<const std::uint8_t> bytes);
};

class LuaInt64
{
public:
    static Int64Bytes Int64ToBytes(std::int64_t value);
    static std::int64_t BytesToInt64(std::span<const std::uint8_t> bytes);
    // The upper 32 bits from high, the lower 32 bits from low (not sign
    // extended).
    static Int64Bytes Make(std::int32_t high, std::int32_t low);
    // As LuaUInt64::FromString, with an optional minus sign.
    static Int64Bytes FromString(std::string_view text);
    static Int64Bytes And(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
    static Int64Bytes Or(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
    static Int64Bytes Xor(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
    static Int64Bytes Not(std::span<const std::uint8_t> a);
    // Truncated toward zero; saturates at the signed limits; NaN is 0.
    static Int64Bytes FromDouble(double value);
    static double ToDouble(std::span<const std::uint8_t> bytes);
    static std::string ToString(std::span<const std::uint8_t> bytes);
};
