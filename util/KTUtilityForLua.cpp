// The scripts' angle and vector math.
#include "util/KTUtilityForLua.h"

#include "util/KTUtility.h"

#include <algorithm>
#include <cmath>

using Ostrel::Vector3;

namespace
{

// Most functions here pass straight through to KTUtility, whose angles are in degrees; the vector
// angle, lerp and slerp are worked out in place. Nothing is kept between calls, so they can come
// in any order. Vector3Slerp falls back on Vector3Lerp where a turn is undefined or too small to
// measure.
constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.017453292f;

// Any unit vector at right angles to the unit vector u.
Vector3 Perpendicular(const Vector3& u)
{
    // An axis nearly parallel to u would make the cross product vanish.
    const Vector3 other = std::fabs(u.x) < 0.9f ? Vector3::Right() : Vector3::Up();
    return Vector3::Cross(u, other).Normalized();
}

} // namespace

float KTUtilityForLua::DeltaAngle(float current, float target)
{
    return KTUtility::DeltaAngle(current, target);
}

float KTUtilityForLua::DeltaRadAngle(float current, float target)
{
    // KTUtility::DeltaAngle wraps at 360, so radians go through degrees and back: 0.1 to 6.2 rad
    // gives about -0.18, the shorter way round.
    return KTUtility::DeltaAngle(current * kRad2Deg, target * kRad2Deg) * kDeg2Rad;
}

float KTUtilityForLua::LerpAngle(float a, float b, float t)
{
    return KTUtility::LerpAngle(a, b, t);
}

Vector3 KTUtilityForLua::LerpAngles(const Vector3& a, const Vector3& b, float t)
{
    return {LerpAngle(a.x, b.x, t), LerpAngle(a.y, b.y, t), LerpAngle(a.z, b.z, t)};
}

float KTUtilityForLua::Vector3Angle(const Vector3& a, const Vector3& b)
{
    const float denominator = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    if (denominator < 1e-15f)
        return 0.0f;
    // Rounding can push the quotient just past 1, where acos gives NaN.
    return std::acos(std::clamp(Vector3::Dot(a, b) / denominator, -1.0f, 1.0f)) * kRad2Deg;
}

Vector3 KTUtilityForLua::Vector3Lerp(const Vector3& a, const Vector3& b, float t)
{
    return a + (b - a) * KTUtility::Clamp01(t);
}

Vector3 KTUtilityForLua::Vector3Slerp(const Vector3& a, const Vector3& b, float t)
{
    t = KTUtility::Clamp01(t);
    const float lengthA = a.Magnitude();
    const float lengthB = b.Magnitude();
    if (lengthA == 0.0f || lengthB == 0.0f)
        return Vector3Lerp(a, b, t);
    const Vector3 ua = a / lengthA;
    const Vector3 ub = b / lengthB;
    const float cosine = std::clamp(Vector3::Dot(ua, ub), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float length = lengthA + (lengthB - lengthA) * t;
    // For nearly parallel vectors the across part below would be mostly rounding noise, so the
    // unit vectors are blended and renormalised instead.
    if (angle < 1e-6f)
        return Vector3Lerp(ua, ub, t).Normalized() * length;
    // Turn in the plane of a and b, or about any axis for opposite vectors.
    Vector3 across = ub - ua * cosine;
    across = across.SqrMagnitude() > 1e-12f ? across.Normalized() : Perpendicular(ua);
    const float turned = angle * t;
    // From (2, 0, 0) to (0, 4, 0) at t = 0.5 the turn is 45 degrees and the length 3, giving about
    // (2.12, 2.12, 0).
    return (ua * std::cos(turned) + across * std::sin(turned)) * length;
}

Vector3 KTUtilityForLua::LerpDir(const Vector3& a, const Vector3& b, float t)
{
    return KTUtility::LerpDir(a, b, t);
}

Vector3 KTUtilityForLua::SmoothLerpDir(const Vector3& a, const Vector3& b, float deltaTime, float totalTime,
                                       float decelerateTime)
{
    return KTUtility::SmoothLerpDir(a, b, deltaTime, totalTime, decelerateTime);
}
