// Four-component float vector with the engine's semantics: normalising a
// vector of magnitude 1e-5 or less gives zero, and == is approximate (the
// squared distance is below 1e-10).
#pragma once

#include "platform/engine/Vector3.h"

#include <iosfwd>

namespace Ostrel
{

// Holds four floats as a plain value with component-wise arithmetic. All four components count
// equally in lengths, dot products and comparison; w gets no special treatment. It can be built
// from a Vector3 plus a w, and going back simply leaves w out, without dividing by it.
struct Vector4
{
    static constexpr float kEpsilon = 1e-5f;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static constexpr Vector4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // Drops w.
    constexpr Vector3 ToVector3() const { return {x, y, z}; }

    float Magnitude() const;
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    Vector4 Normalized() const;

    static constexpr float Dot(const Vector4& a, const Vector4& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }

    // The differences of all components add up: 0.000006 on one axis still compares equal
    // (3.6e-11), but on all four it does not (1.44e-10).
    bool operator==(const Vector4& o) const { return (*this - o).SqrMagnitude() < kEpsilon * kEpsilon; }
};

std::ostream& operator<<(std::ostream& os, const Vector4& v);

} // namespace Ostrel
