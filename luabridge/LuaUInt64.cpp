// The 8-byte form of 64-bit integers and its arithmetic.
#include "luabridge/LuaUInt64.h"

#include "platform/base/SaturatingCast.h"
#include "util/ArgumentErrors.h"
#include "util/WholeNumber.h"

namespace
{

// The text without surrounding blanks and without one leading "+".
std::string_view NumberText(std::string_view text)
{
    // For " +42\r\n" first is 1 and the last non-blank is 3, so the length is 3 - 1 + 1 and "+42"
    // remains, then "42". Text of blanks only returns early; past that point a last non-blank
    // character is certain to exist.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

template <class T> T Parse(std::string_view text)
{
    // Failure becomes 0, so a caller cannot tell unreadable text from "0".
    return ParseWholeNumber<T>(NumberText(text)).value_or(0);
}

} // namespace

Int64Bytes LuaUInt64::UInt64ToBytes(std::uint64_t value)
{
    Int64Bytes bytes{};
    // Shifting rather than copying memory makes the order independent of the machine's byte order:
    // 0x0102 gives 0x02, 0x01 and then six zeros.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::uint64_t LuaUInt64::BytesToUInt64(std::span<const std::uint8_t> bytes)
{
    // The loop below reads indices 0 to 7 without further checks. Longer input is accepted and the
    // rest ignored.
    if (bytes.size() < 8)
        throw ArgumentException("bytes", "a 64-bit integer needs 8 bytes");
    std::uint64_t value = 0;
    // Each byte is widened before the shift: as an int it could not be shifted by up to 56 bits.
    for (std::size_t i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

Int64Bytes LuaUInt64::Make(std::uint32_t high, std::uint32_t low)
{
    // The cast must come before the shift, because shifting a 32-bit value by 32 is undefined.
    // Make(1, 2) is 4294967298.
    return UInt64ToBytes((static_cast<std::uint64_t>(high) << 32) | low);
}

Int64Bytes LuaUInt64::FromString(std::string_view text)
{
    return UInt64ToBytes(Parse<std::uint64_t>(text));
}

Int64Bytes LuaUInt64::And(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // Both operands are decoded before combining, so either one being too short throws.
    return UInt64ToBytes(BytesToUInt64(a) & BytesToUInt64(b));
}

Int64Bytes LuaUInt64::Or(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return UInt64ToBytes(BytesToUInt64(a) | BytesToUInt64(b));
}

Int64Bytes LuaUInt64::Xor(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return UInt64ToBytes(BytesToUInt64(a) ^ BytesToUInt64(b));
}

Int64Bytes LuaUInt64::Not(std::span<const std::uint8_t> a)
{
    return UInt64ToBytes(~BytesToUInt64(a));
}

Int64Bytes LuaUInt64::FromDouble(double value)
{
    // Negative input takes the signed route to keep its two's-complement bits: -1.5 truncates to
    // -1 and gives eight 0xFF bytes. NaN compares false and goes on to the unsigned conversion.
    if (value < 0.0)
        return LuaInt64::FromDouble(value);
    return UInt64ToBytes(TruncateSaturating<std::uint64_t>(value));
}

double LuaUInt64::ToDouble(std::span<const std::uint8_t> bytes)
{
    // A double holds whole numbers exactly only up to 2^53; beyond that the result is rounded, so
    // 9007199254740993 becomes 9007199254740992.
    return static_cast<double>(BytesToUInt64(bytes));
}

std::string LuaUInt64::ToString(std::span<const std::uint8_t> bytes)
{
    return std::to_string(BytesToUInt64(bytes));
}

Int64Bytes LuaInt64::Int64ToBytes(std::int64_t value)
{
    // The conversion to unsigned is modulo 2^64, which keeps the bit pattern: -2 gives 0xFE
    // followed by seven 0xFF.
    return LuaUInt64::UInt64ToBytes(static_cast<std::uint64_t>(value));
}

std::int64_t LuaInt64::BytesToInt64(std::span<const std::uint8_t> bytes)
{
    return static_cast<std::int64_t>(LuaUInt64::BytesToUInt64(bytes));
}

Int64Bytes LuaInt64::Make(std::int32_t high, std::int32_t low)
{
    // Converting low to 32 unsigned bits keeps its sign out of the upper half: Make(0, -1) is
    // 4294967295, while Make(-1, -1) is -1.
    return LuaUInt64::Make(static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(low));
}

Int64Bytes LuaInt64::FromString(std::string_view text)
{
    // Parsed with the signed range, so "18446744073709551615" gives 0 here although
    // LuaUInt64::FromString accepts it.
    return Int64ToBytes(Parse<std::int64_t>(text));
}

Int64Bytes LuaInt64::And(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // Bitwise operations do not depend on the sign, so the signed class shares the unsigned code.
    return LuaUInt64::And(a, b);
}

Int64Bytes LuaInt64::Or(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return LuaUInt64::Or(a, b);
}

Int64Bytes LuaInt64::Xor(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return LuaUInt64::Xor(a, b);
}

Int64Bytes LuaInt64::Not(std::span<const std::uint8_t> a)
{
    return LuaUInt64::Not(a);
}

Int64Bytes LuaInt64::FromDouble(double value)
{
    return Int64ToBytes(TruncateSaturating<std::int64_t>(value));
}

double LuaInt64::ToDouble(std::span<const std::uint8_t> bytes)
{
    return static_cast<double>(BytesToInt64(bytes));
}

std::string LuaInt64::ToString(std::span<const std::uint8_t> bytes)
{
    // The bytes carry no sign information; the class chosen decides. Eight 0xFF bytes print as
    // "-1" here and as "18446744073709551615" from LuaUInt64::ToString.
    return std::to_string(BytesToInt64(bytes));
}
