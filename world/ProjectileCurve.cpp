// The ballistic curve's fit and sampling.
#include "world/ProjectileCurve.h"

#include "world/BezierUtility.h"

#include <algorithm>
#include <cmath>

using Ostrel::Vector3;

// Solves the flight time from the launch elevation and gravity, then lays the Bezier handles along
// the launch and arrival directions. Sampling reads just the four stored points, so a new
// m_smoothLevel or gravityAcceleration counts from the next CalculateCurve.
ProjectileCurve::ProjectileCurve(const Vector3& origin, const Vector3& direction, const Vector3& target)
{
    CalculateCurve(origin, direction, target);
}

void ProjectileCurve::CalculateCurve(const Vector3& origin, const Vector3& direction, const Vector3& target)
{
    const Vector3 n = direction.Normalized();
    const Vector3 h(n.x, 0.0f, n.z);
    const float hl = h.Magnitude();
    const Vector3 delta = target - origin;
    const Vector3 deltaH(delta.x, 0.0f, delta.z);
    const float distance = deltaH.Magnitude();
    const float g = gravityAcceleration;
    const float k = hl > 0.0f ? n.y / hl : 0.0f;
    // Solves delta.y = k * distance - g * t * t / 2 for t squared. With k 1, distance 9.8, g 9.8
    // and level ground it is 2.
    const float squaredTime = g != 0.0f ? 2.0f * distance * k / g - 2.0f * delta.y / g : 0.0f;
    startPos = origin;
    endPos = target;
    // The negated comparisons also catch values that are not numbers.
    if (!(hl > 0.0f) || !(distance > 0.0f) || !(squaredTime > 0.0f) || !std::isfinite(squaredTime))
    {
        startTangent = origin + delta / 3.0f;
        endTangent = target - delta / 3.0f;
        return;
    }
    const float time = std::sqrt(squaredTime);
    const float vh = distance / time;
    const float vy = k * vh;
    const Vector3 hDir = h.Normalized();
    const Vector3 deltaDir = deltaH.Normalized();
    const Vector3 v = hDir * vh;
    const Vector3 e(0.0f, -(g * time - vy), 0.0f);
    // Mirrors the horizontal launch velocity about the line to the target, so a sideways launch
    // curves back in; a straight one is unchanged.
    const Vector3 f = deltaDir * (2.0f * Vector3::Dot(v, deltaDir)) - v;
    const Vector3 arrival = e + f;
    const float length = delta.Magnitude() * m_smoothLevel;
    // A steepness k of 2 halves the start handle, one of 0.5 halves the end handle.
    startTangent = origin + n * length / std::max(1.0f, k);
    endTangent = target - arrival.Normalized() * length * std::min(1.0f, k);
}

void ProjectileCurve::GetCurvePositionDirection(float t, Vector3& position, Vector3& direction) const
{
    t = std::clamp(t, 0.0f, 1.0f);
    position = BezierUtility::Bezier::GetPoint(startPos, startTangent, endTangent, endPos, t);
    direction = BezierUtility::Bezier::GetFirstDerivative(startPos, startTangent, endTangent, endPos, t);
}
