// RGBA colour of floats (usually 0..1); == is approximate as for Vector4.
#pragma once

#include "platform/engine/Vector4.h"

#include <iosfwd>

namespace Ostrel
{

// Holds a float colour and does its arithmetic on all four channels, alpha included, with no
// clamping, so sums and products can leave 0..1. Equality goes through ToVector4 and so takes on
// Vector4's tolerance.
struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    // Alpha defaults to opaque here, while a default-constructed colour has alpha 0, the same as
    // Clear().
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    constexpr Vector4 ToVector4() const { return {r, g, b, a}; }

    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // Alpha is scaled too: White() * 0.5f has alpha 0.5, not 1.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    // Component-wise product (tinting).
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }

    bool operator==(const Color& o) const { return ToVector4() == o.ToVector4(); }
};

std::ostream& operator<<(std::ostream& os, const Color& c);

} // namespace Ostrel
