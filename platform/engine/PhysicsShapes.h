// Exact closed-form geometry under the physics queries: oriented boxes and
// triangles in world space, ray entry into boxes, triangles, spheres and
// capsules, closest points, and penetration by separating axes. Single
// precision throughout; engine-internal (Physics.cpp).
#pragma once

#include "platform/engine/Vector3.h"

#include <array>
#include <limits>

namespace Ostrel::PhysicsShapes
{

constexpr float kNoHit = std::numeric_limits<float>::infinity();

// A box with unit axes and half lengths along them.
struct OrientedBox
{
    Vector3 center;
    std::array<Vector3, 3> axes{Vector3::Right(), Vector3::Up(), Vector3::Forward()};
    std::array<float, 3> half{};
};

struct Triangle
{
    std::array<Vector3, 3> v;
};

// The distance along the unit direction at which a ray from outside enters
// the box, or kNoHit (also for an origin strictly inside); normal gets the
// entered face's outward normal.
float RayBox(const Vector3& origin, const Vector3& dir, const OrientedBox& box, Vector3& normal);
// Entry into the triangle from its front (clockwise) side only, or from
// both with twoSided; barycentric gets the weights of v[0], v[1], v[2].
float RayTriangle(const Vector3& origin, const Vector3& dir, const Triangle& tri, bool twoSided,
                  Vector3& barycentric);
float RaySphere(const Vector3& origin, const Vector3& dir, const Vector3& center, float radius);
// The capsule of the segment a-b with the radius.
float RayCapsule(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b, float radius);
// Where a sphere of the radius moving along the ray first touches the box
// (or the triangle), for a start that does not touch it.
float SweepSphereBox(const Vector3& origin, const Vector3& dir, float radius, const OrientedBox& box);
float SweepSphereTriangle(const Vector3& origin, const Vector3& dir, float radius, const Triangle& tri);

Vector3 ClosestPointOnBox(const OrientedBox& box, const Vector3& p);
Vector3 ClosestPointOnTriangle(const Triangle& tri, const Vector3& p);
// The weights of the three corners that give p, a point of the triangle's
// plane; zero for a triangle without area.
Vector3 Barycentric(const Triangle& tri, const Vector3& p);
// The unit normal of the front side, zero without area.
Vector3 FrontNormal(const Triangle& tri);

// The shortest move of box a that separates it from box b (or the
// triangle): true with the unit direction and the distance when they
// overlap by more than nothing.
bool PenetrationBoxBox(const OrientedBox& a, const OrientedBox& b, Vector3& direction, float& distance);
bool PenetrationBoxTriangle(const OrientedBox& a, const Triangle& tri, Vector3& direction, float& distance);

} // namespace Ostrel::PhysicsShapes
