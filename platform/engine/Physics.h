// Physics queries over the colliders (Collider.h), exact on boxes and
// triangle meshes: the nearest hit of a ray or a moving sphere, sphere
// overlap tests and the penetration of two colliders at given placements.
// No simulation. The rules every query shares:
// - colliders and transforms are read as they are at the call;
// - a zero or non-finite direction, a negative or NaN distance or radius
//   hits nothing; distances are world units along the unit direction;
// - a ray that starts inside a box misses that box; mesh triangles are hit
//   from their front (clockwise) side only;
// - a sphere cast skips every collider that its sphere touches at the
//   start;
// - triggers take part by the query's mode: Ignore never, Collide always,
//   UseGlobal (and any other value) by QueriesHitTriggers;
// - among equally near hits the collider made first wins.
// Main thread only.
#pragma once

#include "platform/engine/Collider.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Ostrel
{

class Transform;

enum class QueryTriggerInteraction : std::int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

// A ray from an origin along a unit direction (normalised on creation).
struct Ray
{
    Vector3 origin;
    Vector3 direction;

    Ray() = default;
    Ray(const Vector3& origin_, const Vector3& direction_)
        : origin(origin_), direction(direction_.Normalized())
    {
    }
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A hit keeps its collider by a weak handle, so a hit held past the
// collider's destruction reads it as null.
struct RaycastHit
{
    Vector3 point;
    Vector3 normal;
    // Weights of the hit triangle's corners at the point; zero for a box.
    Vector3 barycentricCoordinate;
    float distance = 0.0f;
    Handle<Collider> collider;
    // The index of the hit triangle in its mesh; -1 for a box.
    int triangleIndex = -1;

    // Null when there is no collider (a default hit) or it was destroyed.
    Collider* GetCollider() const { return collider.Get(); }
    int TriangleIndex() const { return triangleIndex; }
    Transform* GetTransform() const
    {
        const Collider* hitCollider = collider.Get();
        return hitCollider != nullptr ? hitCollider->GetTransform() : nullptr;
    }
};

class Physics
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~Physics() = default;

    static constexpr int kIgnoreRaycastLayer = 2;
    // Every layer but "Ignore Raycast".
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr int kAllLayers = ~0;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The hit's point and normal are those of the contact with the sphere;
    // its distance is how far the centre moved.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A collider overlaps a sphere that touches it (for a mesh: one of its
    // triangles).
    static bool CheckSphere(const Vector3& position, float radius, int layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Writes at most capacity overlapping colliders to results, in creation
    // order; returns how many.
    static int OverlapSphereNonAlloc(const Vector3& position, float radius, Collider** results, int capacity,
                                     int layerMask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Collider a placed at (positionA, rotationA) against b at (positionB,
    // rotationB), each with its own size and its transform's scale: true
    // with the unit direction and the distance of the shortest move of a
    // that separates them when they overlap. Boxes are separated by their
    // axes; a box against a mesh by the triangle it enters deepest. Throws
    // std::invalid_argument for a null or destroyed collider, or a mesh as a.
    static bool ComputePenetration(const Collider* a, const Vector3& positionA, const Quaternion& rotationA,
                                   const Collider* b, const Vector3& positionB, const Quaternion& rotationB,
                                   Vector3& direction, float& distance);

    // Whether triggers take part in UseGlobal queries; true after a reset.
    static bool QueriesHitTriggers() { return s_queriesHitTriggers; }
    static void SetQueriesHitTriggers(bool hit) { s_queriesHitTriggers = hit; }

    // Engine-internal: the list of colliders (Collider.cpp) and the reset
    // of the global switch (Engine::Reset).
    static void Enlist(Collider* collider);
    static void Delist(Collider* collider);
    static void Reset();

private:
    static inline bool s_queriesHitTriggers = true;
};

} // namespace Ostrel
