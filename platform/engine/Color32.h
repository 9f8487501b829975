// RGBA colour of bytes, convertible to and from the float colour (each
// channel clamped to 0..1, times 255, rounded to the nearest byte).
#pragma once

#include "platform/engine/Color.h"

#include <cstdint>
#include <iosfwd>

namespace Ostrel
{

struct Color32
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_)
    {
    }

    static Color32 FromColor(const Color& c);
    Color ToColor() const;

    constexpr bool operator==(const Color32&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Color32& c);

} // namespace Ostrel
