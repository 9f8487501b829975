// BezierUtility: the cubic Bezier functions that beams, ballistic curves and
// line meshes share (point, first derivative, and the horizontal normal of a
// segment).
#pragma once

#include "platform/engine/Vector3.h"

namespace BezierUtility
{

class Bezier
{
public:
    // t is clamped to [0, 1].
    static Ostrel::Vector3 GetPoint(const Ostrel::Vector3& p0, const Ostrel::Vector3& p1,
                                    const Ostrel::Vector3& p2, const Ostrel::Vector3& p3, float t);
    static Ostrel::Vector3 GetFirstDerivative(const Ostrel::Vector3& p0, const Ostrel::Vector3& p1,
                                              const Ostrel::Vector3& p2, const Ostrel::Vector3& p3, float t);
    // The horizontal unit vector perpendicular to the horizontal direction
    // from a to b; zero when that direction is zero.
    static Ostrel::Vector3 GetXZOthogonalVector(const Ostrel::Vector3& a, const Ostrel::Vector3& b);
};

} // namespace BezierUtility
