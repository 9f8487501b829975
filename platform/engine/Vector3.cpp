// Vector3 operations that need the maths library.
#include "platform/engine/Vector3.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace Ostrel
{

// Computes lengths, unit vectors, distances and blends of 3D vectors, steps a damped spring toward
// a target and prints vectors.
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

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float deltaTime)
{
    // Written as a negated comparison so that NaN also returns current, with velocity untouched.
    if (!(deltaTime > 0.0f))
    {
        return current;
    }
    // The closed form of x'' = -2w x' - w^2 x (x the offset from the target).
    const float omega = 2.0f / std::max(smoothTime, 1e-4f);
    // A smoothTime of 0.5 gives omega 4; a larger omega closes the offset faster.
    const Vector3 offset = current - target;
    const Vector3 c = velocity + offset * omega;
    const float decay = std::exp(-omega * deltaTime);
    Vector3 next = target + (offset + c * deltaTime) * decay;
    velocity = (velocity - c * (omega * deltaTime)) * decay;
    // A positive product means next lies beyond the target: from 0 toward 10, next 10.5 gives 10 *
    // 0.5 = 5, so it snaps to 10 and stops.
    if (Dot(target - current, next - target) > 0.0f)
    {
        next = target;
        velocity = Zero();
    }
    return next;
}

std::ostream& operator<<(std::ostream& os, const Vector3& v)
{
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

} // namespace Ostrel
