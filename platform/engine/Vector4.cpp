// Vector4 operations that need the maths library.
#include "platform/engine/Vector4.h"

#include <cmath>
#include <ostream>

namespace Ostrel
{

// Computes the length and unit vector of a 4D vector, with w counted like the other components,
// and prints it.
float Vector4::Magnitude() const
{
    return std::sqrt(SqrMagnitude());
}

Vector4 Vector4::Normalized() const
{
    const float mag = Magnitude();
    // Avoids dividing by 0.
    return mag > kEpsilon ? *this / mag : Zero();
}

std::ostream& operator<<(std::ostream& os, const Vector4& v)
{
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

} // namespace Ostrel
