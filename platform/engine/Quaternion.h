// Rotation quaternion (x, y, z, w) with the engine's conventions: Euler
// angles in degrees applied in Z, X, Y order (roll, then pitch, then yaw),
// == by dot product (dot above 1 - 1e-6).
#pragma once

#include "platform/engine/Vector3.h"

#include <iosfwd>

namespace Ostrel
{

struct Quaternion
{
    static constexpr float kEpsilon = 1e-6f;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Rotation by z degrees about Z, then x about X, then y about Y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // Rotation by angleDeg about axis; a zero axis gives the identity.
    static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
    // The rotation that turns +z to forward with +y as close to up as it
    // can; the identity for a zero forward, and for a forward along up the
    // rotation about +y that gets there.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
    // The shortest rotation that turns from's direction into to's; the
    // identity when either is zero, and a half turn about an axis at right
    // angles for opposite directions.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    static Quaternion Inverse(const Quaternion& q);
    static Quaternion Normalize(const Quaternion& q);
    // The component-wise blend from a to b at t (clamped to [0, 1]), taken
    // the short way round and normalised.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static constexpr float Dot(const Quaternion& a, const Quaternion& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    // Euler angles in degrees, each in [0, 360).
    Vector3 EulerAngles() const;
    Quaternion Normalized() const { return Normalize(*this); }

    constexpr Quaternion operator*(const Quaternion& r) const
    {
        return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y + y * r.w + z * r.x - x * r.z,
                w * r.z + z * r.w + x * r.y - y * r.x, w * r.w - x * r.x - y * r.y - z * r.z};
    }
    // Rotates a vector.
    Vector3 operator*(const Vector3& v) const;

    bool operator==(const Quaternion& o) const { return Dot(*this, o) > 1.0f - kEpsilon; }
};

std::ostream& operator<<(std::ostream& os, const Quaternion& q);

} // namespace Ostrel
