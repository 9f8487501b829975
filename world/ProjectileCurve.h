// ProjectileCurve: a ballistic arc of a given launch elevation from an origin
// to a target, turned into one cubic Bezier (start point, two tangent
// control points, end point) that a projectile motor samples by normalised
// time.
#pragma once

#include "platform/engine/Vector3.h"

class ProjectileCurve
{
public:
    ProjectileCurve() = default;
    ProjectileCurve(const Ostrel::Vector3& origin, const Ostrel::Vector3& direction,
                    const Ostrel::Vector3& target);

    // Fits the curve. A launch direction without a horizontal part, a
    // target straight above or below the origin, or one the elevation cannot
    // reach gives the straight cubic from origin to target (thirds as
    // control points), so no point is ever not a number.
    void CalculateCurve(const Ostrel::Vector3& origin, const Ostrel::Vector3& direction,
                        const Ostrel::Vector3& target);
    const Ostrel::Vector3& GetStartTangent() const { return startTangent; }
    const Ostrel::Vector3& GetEndTangent() const { return endTangent; }
    // t is clamped to [0, 1]; the direction is the first derivative, not
    // normalised.
    void GetCurvePositionDirection(float t, Ostrel::Vector3& position, Ostrel::Vector3& direction) const;

    Ostrel::Vector3 startPos;
    Ostrel::Vector3 startTangent;
    Ostrel::Vector3 endTangent;
    Ostrel::Vector3 endPos;
    float m_smoothLevel = 0.5f;
    float gravityAcceleration = 9.8f;
};
