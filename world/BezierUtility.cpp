// Cubic Bezier evaluation.
#include "world/BezierUtility.h"

#include <algorithm>

namespace BezierUtility
{

using Ostrel::Vector3;

Vector3 Bezier::GetPoint(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t)
{
    // Values past the ends give the end points: t = 1.2 returns p3.
    t = std::clamp(t, 0.0f, 1.0f);
    const float u = 1.0f - t;
    // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

Vector3 Bezier::GetFirstDerivative(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                                   float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    const float u = 1.0f - t;
    // The result is not normalized: at t = 0 it is 3 * (p1 - p0).
    return (p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t);
}

Vector3 Bezier::GetXZOthogonalVector(const Vector3& a, const Vector3& b)
{
    const Vector3 flat(b.x - a.x, 0.0f, b.z - a.z);
    // The order of a and b picks the side: a direction of (0, 0, 1) gives (-1, 0, 0), and swapping
    // the points flips it.
    return Vector3::Cross(flat, Vector3::Up()).Normalized();
}

} // namespace BezierUtility
