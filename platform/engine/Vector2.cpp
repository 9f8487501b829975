// Vector2 operations that need the maths library.
#include "platform/engine/Vector2.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace Ostrel
{

// Computes lengths, unit vectors, distances and clamped blends of 2D vectors and prints them as
// (x, y).
float Vector2::Magnitude() const
{
    return std::sqrt(SqrMagnitude());
}

Vector2 Vector2::Normalized() const
{
    const float mag = Magnitude();
    // Dividing by a length of 0 would give NaN, so very short vectors become zero.
    return mag > kEpsilon ? *this / mag : Zero();
}

float Vector2::Distance(const Vector2& a, const Vector2& b)
{
    return (a - b).Magnitude();
}

Vector2 Vector2::Lerp(const Vector2& a, const Vector2& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

std::ostream& operator<<(std::ostream& os, const Vector2& v)
{
    return os << '(' << v.x << ", " << v.y << ')';
}

} // namespace Ostrel
