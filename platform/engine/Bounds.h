// Axis-aligned 3D box given by centre and extents (half the size); == is
// approximate as for Vector3.
#pragma once

#include "platform/engine/Vector3.h"

#include <iosfwd>

namespace Ostrel
{

struct Bounds
{
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    // size is the full edge lengths.
    constexpr Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}

    constexpr Vector3 Size() const { return extents * 2.0f; }
    constexpr Vector3 Min() const { return center - extents; }
    constexpr Vector3 Max() const { return center + extents; }

    void SetMinMax(const Vector3& min, const Vector3& max);
    // Grows the box so that it contains the point or the other box.
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& other);
    // Grows every edge length by amount.
    void Expand(float amount) { extents += Vector3::One() * (amount * 0.5f); }

    // Faces inclusive.
    bool Contains(const Vector3& p) const;
    bool Intersects(const Bounds& o) const;

    bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
};

std::ostream& operator<<(std::ostream& os, const Bounds& b);

} // namespace Ostrel
