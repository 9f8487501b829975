// Vector3 operations that need the maths library.
#include "platform/engine/Vector3.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace Ostrel
{

float Vector3::Magnitude() const
{
    return std::sqrt(SqrMagnitude());
}

Vector3 Vector3::Normalized() const
{
    const float mag = Magnitude();
    return mag > kEpsilon ? *this / mag : Zero();
}

float Vector3::Distance(const Vector3& a, const Vector3& b)
{
    return (a - b).Magnitude();
}

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

std::ostream& operator<<(std::ostream& os, const Vector3& v)
{
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

} // namespace Ostrel
