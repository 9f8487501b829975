// Ray entries, sphere sweeps, closest points and separating-axis tests.
#include "platform/engine/PhysicsShapes.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::PhysicsShapes
{

namespace
{

// Cross products shorter than this are parallel edges: no separating axis.
constexpr float kMinAxisLength = 1e-6f;

// A coordinate along the axis, in world length units only while the axis has unit length.
float Local(const Vector3& v, const Vector3& axis)
{
    return Vector3::Dot(v, axis);
}

// The box grown by grow on one axis only.
OrientedBox GrownOnAxis(const OrientedBox& box, int axis, float grow)
{
    OrientedBox grown = box;
    grown.half[static_cast<std::size_t>(axis)] += grow;
    return grown;
}

// The projection of the box's half extent onto the unit axis.
float ProjectedRadius(const OrientedBox& box, const Vector3& axis)
{
    // The absolute values make each half extent add its reach whichever way its axis points. For
    // half lengths of 1 and a unit axis midway between the first two box axes, the radius is 0.707
    // + 0.707 + 0, about 1.414.
    return box.half[0] * std::fabs(Vector3::Dot(box.axes[0], axis)) +
           box.half[1] * std::fabs(Vector3::Dot(box.axes[1], axis)) +
           box.half[2] * std::fabs(Vector3::Dot(box.axes[2], axis));
}

// One axis of a separating-axis test, with box a's centre as the origin of
// the projections: [-radiusA, radiusA] against [otherMin, otherMax]. Keeps
// the smaller of the two moves along the axis in (best, bestDir); false when
// the axis separates.
bool TestAxis(const Vector3& axis, float radiusA, float otherMin, float otherMax, float& best,
              Vector3& bestDir)
{
    // The two ways for a to get clear: forward until its low end reaches otherMax, or backward
    // until its high end reaches otherMin. With radiusA 1 against [0.5, 3] they are 4 and 0.5, so
    // the backward move wins.
    const float pushPositive = otherMax + radiusA;
    const float pushNegative = radiusA - otherMin;
    // Zero counts as separated, so shapes that merely touch do not overlap.
    if (pushPositive <= 0.0f || pushNegative <= 0.0f)
        return false;
    // The strict comparison keeps the earlier axis on a tie, so the order in which callers test
    // axes decides between equal moves.
    if (pushPositive < best)
    {
        best = pushPositive;
        bestDir = axis;
    }
    if (pushNegative < best)
    {
        best = pushNegative;
        bestDir = -axis;
    }
    return true;
}

} // namespace

// Cuts the ray against the three pairs of parallel faces: it is in the box between the latest
// entry and the earliest exit. From 3 units out on the negative side of an axis with half length
// 1, heading in, near is 2 and far is 4; the result is 2 and the normal is the negated axis. The
// normal is written only on a hit.
float RayBox(const Vector3& origin, const Vector3& dir, const OrientedBox& box, Vector3& normal)
{
    const Vector3 rel = origin - box.center;
    float enter = -kNoHit;
    float exit = kNoHit;
    int enterAxis = -1;
    float enterSign = 0.0f;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        const float o = Local(rel, box.axes[k]);
        const float d = Local(dir, box.axes[k]);
        const float h = box.half[k];
        // Strict, so an origin on a face is not inside: heading inward it still hits at 0, heading
        // outward its entry is negative and it misses.
        if (!(std::fabs(o) < h))
            inside = false;
        // A ray parallel to this pair of faces never crosses them, so it either stays between them
        // all along or misses the box. Skipping the axis also avoids dividing by zero.
        if (d == 0.0f)
        {
            if (std::fabs(o) > h)
                return kNoHit;
            continue;
        }
        float near = (-h - o) / d;
        float far = (h - o) / d;
        // Travelling up the axis, the ray enters by the face at -h, whose outward normal is the
        // negated axis. The swap below means it travels down and enters at +h.
        float sign = -1.0f;
        if (near > far)
        {
            std::swap(near, far);
            sign = 1.0f;
        }
        if (near > enter)
        {
            enter = near;
            enterAxis = i;
            enterSign = sign;
        }
        exit = std::min(exit, far);
        if (enter > exit)
            return kNoHit;
    }
    // enterAxis stays -1 when the direction is zero on all three axes; a negative entry means that
    // the box lies behind the origin or is being left.
    if (inside || enterAxis < 0 || enter < 0.0f)
        return kNoHit;
    normal = box.axes[static_cast<std::size_t>(enterAxis)] * enterSign;
    return enter;
}

// Solves origin + dir * t = v[0] + e1 * u + e2 * v by cross products, rejecting on u, then v, then
// t. The limits are inclusive, so hits on edges and corners count. barycentric is written only on
// a hit.
float RayTriangle(const Vector3& origin, const Vector3& dir, const Triangle& tri, bool twoSided,
                  Vector3& barycentric)
{
    const Vector3 e1 = tri.v[1] - tri.v[0];
    const Vector3 e2 = tri.v[2] - tri.v[0];
    const Vector3 p = Vector3::Cross(dir, e2);
    // Zero when the ray is parallel to the triangle's plane or the triangle has no area; the
    // divisions below depend on that being ruled out first.
    const float det = Vector3::Dot(e1, p);
    // det > 0: the ray meets the front (clockwise) side.
    if (det == 0.0f || (!twoSided && det < 0.0f) || !std::isfinite(det))
        return kNoHit;
    const Vector3 s = origin - tri.v[0];
    const float u = Vector3::Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f)
        return kNoHit;
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(dir, q) / det;
    if (v < 0.0f || u + v > 1.0f)
        return kNoHit;
    const float t = Vector3::Dot(e2, q) / det;
    if (t < 0.0f)
        return kNoHit;
    barycentric = {1.0f - u - v, u, v};
    return t;
}

// Solves t * t + 2bt + c = 0, whose leading factor is 1 only because dir is a unit vector. For a
// centre 5 ahead and radius 1, b is -5, c is 24 and disc is 1, so the entry is at 4.
float RaySphere(const Vector3& origin, const Vector3& dir, const Vector3& center, float radius)
{
    const Vector3 m = origin - center;
    const float b = Vector3::Dot(m, dir);
    const float c = Vector3::Dot(m, m) - radius * radius;
    // The origin is outside the sphere and the ray leads away from the centre.
    if (c > 0.0f && b > 0.0f)
        return kNoHit;
    const float disc = b * b - c;
    if (disc < 0.0f)
        return kNoHit;
    const float t = -b - std::sqrt(disc);
    // Only the nearer root is an entry. From inside the sphere it is negative, which reports no
    // hit rather than the exit.
    return t < 0.0f ? kNoHit : t;
}

// Takes the nearest of the two end spheres and the cylinder wall between them.
float RayCapsule(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b, float radius)
{
    float best = std::min(RaySphere(origin, dir, a, radius), RaySphere(origin, dir, b, radius));
    const Vector3 axis = b - a;
    const float length = axis.Magnitude();
    // With both ends at one point the capsule is a sphere, already tested, and there is no axis to
    // divide out.
    if (length == 0.0f)
        return best;
    const Vector3 u = axis / length;
    const Vector3 w = origin - a;
    // Removing the part along the axis reduces the wall to a circle test. dp is then generally
    // shorter than 1, so unlike in RaySphere the quadratic keeps its leading factor qa.
    const Vector3 dp = dir - u * Vector3::Dot(dir, u);
    const Vector3 wp = w - u * Vector3::Dot(w, u);
    const float qa = Vector3::Dot(dp, dp);
    // A ray parallel to the axis can enter only through an end sphere.
    if (qa == 0.0f)
        return best;
    const float qb = Vector3::Dot(wp, dp);
    const float qc = Vector3::Dot(wp, wp) - radius * radius;
    const float disc = qb * qb - qa * qc;
    if (disc < 0.0f)
        return best;
    const float t = (-qb - std::sqrt(disc)) / qa;
    if (t >= 0.0f)
    {
        // The quadratic describes an endless cylinder, so its hit counts only between the two
        // ends; past them the spheres decide.
        const float along = Vector3::Dot(w + dir * t, u);
        if (along >= 0.0f && along <= length)
            best = std::min(best, t);
    }
    return best;
}

float SweepSphereBox(const Vector3& origin, const Vector3& dir, float radius, const OrientedBox& box)
{
    // The box grown by the radius is the union of the box grown along each
    // axis alone and the capsules round its twelve edges.
    float best = kNoHit;
    Vector3 unused;
    // Growing all three axes at once would leave square corners: with radius 1 a corner would
    // stick out 1.73 instead of 1. One axis at a time gives the flat faces only, and the capsules
    // add the rounding.
    for (int i = 0; i < 3; ++i)
        best = std::min(best, RayBox(origin, dir, GrownOnAxis(box, i, radius), unused));
    for (std::size_t i = 0; i < 3; ++i)
    {
        // The edges parallel to axis i sit at the four sign combinations of the other two axes, so
        // the loops visit 3 * 4 = 12 edges. The capsules' end spheres round the corners as well.
        const std::size_t j = (i + 1) % 3;
        const std::size_t k = (i + 2) % 3;
        const Vector3 along = box.axes[i] * box.half[i];
        for (const float sj : {-1.0f, 1.0f})
        {
            for (const float sk : {-1.0f, 1.0f})
            {
                const Vector3 mid =
                    box.center + box.axes[j] * (sj * box.half[j]) + box.axes[k] * (sk * box.half[k]);
                best = std::min(best, RayCapsule(origin, dir, mid - along, mid + along, radius));
            }
        }
    }
    return best;
}

// Moves the sphere's centre as a ray against the triangle grown by the radius: two copies shifted
// to either side for the flat parts, and a capsule round each edge for the rim. A triangle without
// area has no normal to shift along, so only its edges are tested.
float SweepSphereTriangle(const Vector3& origin, const Vector3& dir, float radius, const Triangle& tri)
{
    float best = kNoHit;
    const Vector3 n = FrontNormal(tri);
    if (n.SqrMagnitude() > 0.0f)
    {
        Vector3 unused;
        for (const float side : {1.0f, -1.0f})
        {
            const Vector3 offset = n * (side * radius);
            const Triangle moved{{tri.v[0] + offset, tri.v[1] + offset, tri.v[2] + offset}};
            // Two-sided, because the sphere may approach from the back as well as the front.
            best = std::min(best, RayTriangle(origin, dir, moved, true, unused));
        }
    }
    for (std::size_t i = 0; i < 3; ++i)
        best = std::min(best, RayCapsule(origin, dir, tri.v[i], tri.v[(i + 1) % 3], radius));
    return best;
}

Vector3 ClosestPointOnBox(const OrientedBox& box, const Vector3& p)
{
    const Vector3 rel = p - box.center;
    Vector3 result = box.center;
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Clamping each local coordinate on its own gives the nearest point, and a p inside the
        // box comes back as itself, up to rounding. The half lengths must not be negative, since
        // std::clamp needs its bounds in order.
        const float d = std::clamp(Local(rel, box.axes[i]), -box.half[i], box.half[i]);
        result += box.axes[i] * d;
    }
    return result;
}

// Finds which part of the triangle p is nearest to, corners and edges first and the interior last.
// Each d value is a projection of p, seen from one corner, onto ab or ac; later tests reuse the
// earlier ones, so the order matters.
Vector3 ClosestPointOnTriangle(const Triangle& tri, const Vector3& p)
{
    const Vector3& a = tri.v[0];
    const Vector3& b = tri.v[1];
    const Vector3& c = tri.v[2];
    const Vector3 ab = b - a;
    const Vector3 ac = c - a;
    const Vector3 ap = p - a;
    const float d1 = Vector3::Dot(ab, ap);
    const float d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp);
    const float d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc, vb and va are the unscaled weights of c, b and a. One that is not positive puts p on or
    // beyond the edge opposite that corner.
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 is the squared length of ab. With ab 2 long and p level with a point 0.5 along it,
    // d1 is 1 and d3 is -3, giving the fraction 0.25.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp);
    const float d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    // The two differences are p's projections onto bc, measured from b and from c; both must be
    // non-negative for p to lie level with the edge.
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = va + vb + vc;
    if (denom == 0.0f)
        return a;
    // The weights divided by their sum add up to 1, and a takes the share that b and c leave.
    return a + ab * (vb / denom) + ac * (vc / denom);
}

// Solves two equations in dot products for the weights of v[1] and v[2]; v[0] gets the rest. For a
// p off the plane these are the weights of its perpendicular projection.
Vector3 Barycentric(const Triangle& tri, const Vector3& p)
{
    const Vector3 e0 = tri.v[1] - tri.v[0];
    const Vector3 e1 = tri.v[2] - tri.v[0];
    const Vector3 e2 = p - tri.v[0];
    const float d00 = Vector3::Dot(e0, e0);
    const float d01 = Vector3::Dot(e0, e1);
    const float d11 = Vector3::Dot(e1, e1);
    const float d20 = Vector3::Dot(e2, e0);
    const float d21 = Vector3::Dot(e2, e1);
    const float denom = d00 * d11 - d01 * d01;
    // denom is the squared length of the cross product of the two edges, hence zero without area.
    if (denom == 0.0f)
        return Vector3::Zero();
    const float v = (d11 * d20 - d01 * d21) / denom;
    const float w = (d00 * d21 - d01 * d20) / denom;
    return {1.0f - v - w, v, w};
}

// The corner order fixes the sign: swapping two corners flips the normal. Callers check for the
// zero result before using it as an axis.
Vector3 FrontNormal(const Triangle& tri)
{
    const Vector3 n = Vector3::Cross(tri.v[1] - tri.v[0], tri.v[2] - tri.v[0]);
    const float length = n.Magnitude();
    return length > 0.0f ? n / length : Vector3::Zero();
}

// Two boxes are apart exactly when a gap shows on one of 15 axes: three face normals of each and
// the nine cross products of their edges. The first gap ends the test; otherwise the smallest push
// found is the answer. The outputs are written only on overlap.
bool PenetrationBoxBox(const OrientedBox& a, const OrientedBox& b, Vector3& direction, float& distance)
{
    const Vector3 rel = b.center - a.center;
    float best = kNoHit;
    Vector3 bestDir;
    const auto test = [&](const Vector3& axis)
    {
        const float ra = ProjectedRadius(a, axis);
        const float rb = ProjectedRadius(b, axis);
        const float d = Vector3::Dot(rel, axis);
        return TestAxis(axis, ra, d - rb, d + rb, best, bestDir);
    };
    for (const Vector3& axis : a.axes)
    {
        if (!test(axis))
            return false;
    }
    for (const Vector3& axis : b.axes)
    {
        if (!test(axis))
            return false;
    }
    for (const Vector3& ea : a.axes)
    {
        for (const Vector3& eb : b.axes)
        {
            const Vector3 c = Vector3::Cross(ea, eb);
            // The axis must be scaled to unit length, or the pushes would not be distances and
            // could not be compared between axes.
            const float length = c.Magnitude();
            if (length > kMinAxisLength && !test(c / length))
                return false;
        }
    }
    direction = bestDir;
    distance = best;
    return true;
}

// Works as PenetrationBoxBox does, with 13 axes: the triangle's normal, the box's three and the
// nine edge pairs. The triangle's span is taken from its corners, as it need not be symmetric
// about any centre.
bool PenetrationBoxTriangle(const OrientedBox& a, const Triangle& tri, Vector3& direction, float& distance)
{
    const std::array<Vector3, 3> rel{tri.v[0] - a.center, tri.v[1] - a.center, tri.v[2] - a.center};
    float best = kNoHit;
    Vector3 bestDir;
    const auto test = [&](const Vector3& axis)
    {
        const float p0 = Vector3::Dot(rel[0], axis);
        const float p1 = Vector3::Dot(rel[1], axis);
        const float p2 = Vector3::Dot(rel[2], axis);
        return TestAxis(axis, ProjectedRadius(a, axis), std::min({p0, p1, p2}), std::max({p0, p1, p2}), best,
                        bestDir);
    };
    const Vector3 n = FrontNormal(tri);
    // Without a normal there is no plane to test, so a triangle without area never counts as
    // overlapping.
    if (n.SqrMagnitude() == 0.0f)
        return false;
    if (!test(n))
        return false;
    for (const Vector3& axis : a.axes)
    {
        if (!test(axis))
            return false;
    }
    for (const Vector3& ea : a.axes)
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            const Vector3 c = Vector3::Cross(ea, tri.v[(i + 1) % 3] - tri.v[i]);
            const float length = c.Magnitude();
            if (length > kMinAxisLength && !test(c / length))
                return false;
        }
    }
    direction = bestDir;
    distance = best;
    return true;
}

} // namespace Ostrel::PhysicsShapes
