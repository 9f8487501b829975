// Two-component float vector with the engine's semantics: normalising a
// vector of magnitude 1e-5 or less gives zero, and == is approximate (the
// squared distance is below 1e-10).
#pragma once

#include "platform/engine/Vector3.h"

#include <iosfwd>

namespace Ostrel
{

// Holds two floats as a plain value with arithmetic on them. Most operators return a new vector
// and can run at compile time; the compound ones assign the result of the binary ones, so both
// forms agree. Conversion from Vector3 must be written out because it loses z, and the way back
// fills z with 0.
struct Vector2
{
    static constexpr float kEpsilon = 1e-5f;

    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Drops z.
    constexpr explicit Vector2(const Vector3& v) : x(v.x), y(v.y) {}

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }

    constexpr Vector3 ToVector3() const { return {x, y, 0.0f}; }

    float Magnitude() const;
    // Needs no square root; compare it with a squared length.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    Vector2 Normalized() const;
    void Normalize() { *this = Normalized(); }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    static float Distance(const Vector2& a, const Vector2& b);
    // Interpolates with t clamped to [0, 1].
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t);

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    Vector2& operator-=(const Vector2& o) { return *this = *this - o; }

    // Not transitive: x values 0, 0.000008 and 0.000016 each equal their neighbour (squared
    // distance 6.4e-11), but the first and last differ (2.56e-10).
    bool operator==(const Vector2& o) const { return (*this - o).SqrMagnitude() < kEpsilon * kEpsilon; }
};

constexpr Vector2 operator*(float s, const Vector2& v)
{
    return v * s;
}
std::ostream& operator<<(std::ostream& os, const Vector2& v);

} // namespace Ostrel
