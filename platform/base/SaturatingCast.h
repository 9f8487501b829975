// Integer conversions that must not overflow, shared by the stand-ins and
// the client: doubles truncated toward zero into an integer type, with values
// beyond the type's range held at its nearest bound (NaN gives 0), and
// 32-bit sums that wrap around as the server's arithmetic does; sums of sizes
// and times from outside held at the type's bounds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

template <class Int> Int TruncateSaturating(double value)
{
    static_assert(std::numeric_limits<Int>::is_integer);
    if (std::isnan(value))
        return 0;
    // The bounds as doubles: the lowest is exact, one past the highest is a
    // power of two and exact as well.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::lowest());
    constexpr double pastHighest = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (value <= lowest)
        return std::numeric_limits<Int>::lowest();
    if (value >= pastHighest)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// a + b, held at the type's nearest bound when it does not fit.
template <class Int> Int AddSaturating(Int a, Int b)
{
    static_assert(std::numeric_limits<Int>::is_integer);
    Int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::lowest();
}

// a + b modulo 2^32.
inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
