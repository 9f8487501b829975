// The physics queries: each walks the live colliders, builds their world
// shapes from their transforms at the call and keeps the nearest result.
#include "platform/engine/Physics.h"

#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/PhysicsShapes.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Ostrel
{

namespace
{

using PhysicsShapes::kNoHit;
using PhysicsShapes::OrientedBox;
using PhysicsShapes::Triangle;

// Never freed: colliders still alive at process exit leave it from their
// destructors after every static has gone.
std::vector<Collider*>& Colliders()
{
    static auto* s_colliders = new std::vector<Collider*>();
    return *s_colliders;
}

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool TakesPart(const Collider& collider, int layerMask, QueryTriggerInteraction triggers)
{
    if (collider.IsDestroyed() || !collider.Enabled())
        return false;
    const SceneObject* object = collider.GetSceneObject();
    if (object == nullptr || !object->ActiveInHierarchy())
        return false;
    if (((static_cast<std::uint32_t>(layerMask) >> object->Layer()) & 1u) == 0)
        return false;
    if (!collider.IsTrigger())
        return true;
    switch (triggers)
    {
    case QueryTriggerInteraction::Ignore:
        return false;
    case QueryTriggerInteraction::Collide:
        return true;
    default:
        return Physics::QueriesHitTriggers();
    }
}

// The box under the matrix: its axes keep their directions and lengths
// (a skewing parent is not followed further).
OrientedBox WorldBox(const BoxCollider& box, const Matrix4x4& toWorld)
{
    OrientedBox result;
    result.center = toWorld.MultiplyPoint3x4(box.Center());
    const Vector3 units[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
    const float sizes[3] = {box.Size().x, box.Size().y, box.Size().z};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const Vector3 column = toWorld.MultiplyVector(units[i]);
        const float length = column.Magnitude();
        result.axes[i] = length > 0.0f ? column / length : units[i];
        result.half[i] = length * std::fabs(sizes[i]) * 0.5f;
    }
    return result;
}

// The box on its object's transform. A root transform is read directly (its
// rotation's axes and its scale), which is exact and spares the matrix.
OrientedBox WorldBox(const BoxCollider& box)
{
    const Transform* place = box.GetTransform();
    if (place->Parent() != nullptr)
        return WorldBox(box, place->LocalToWorldMatrix());
    const Quaternion& q = place->LocalRotation();
    const Vector3& scale = place->LocalScale();
    OrientedBox result;
    result.axes = {q * Vector3::Right(), q * Vector3::Up(), q * Vector3::Forward()};
    result.center = place->LocalPosition() + q * Vector3::Scale(scale, box.Center());
    result.half = {std::fabs(scale.x * box.Size().x) * 0.5f, std::fabs(scale.y * box.Size().y) * 0.5f,
                   std::fabs(scale.z * box.Size().z) * 0.5f};
    return result;
}

// False when the ray surely misses a root box within best: its bounding
// sphere is not met before best. Boxes below a parent are not screened.
bool MayHitRootBox(const BoxCollider& box, const Vector3& origin, const Vector3& dir, float best)
{
    const Transform* place = box.GetTransform();
    if (place->Parent() != nullptr)
        return true;
    const Vector3& scale = place->LocalScale();
    const Vector3 half = Vector3::Scale(scale, box.Size()) * 0.5f;
    Vector3 center = place->LocalPosition();
    if (box.Center().SqrMagnitude() != 0.0f)
        center += place->LocalRotation() * Vector3::Scale(scale, box.Center());
    // A little over the exact radius, so rounding never screens out a hit.
    const float radius2 = half.SqrMagnitude() * 1.0001f + 1e-6f;
    const Vector3 m = origin - center;
    const float b = Vector3::Dot(m, dir);
    const float c = Vector3::Dot(m, m) - radius2;
    if (c <= 0.0f)
        return true;
    if (b > 0.0f)
        return false;
    const float disc = b * b - c;
    if (disc < 0.0f)
        return false;
    return -b - std::sqrt(disc) <= best;
}

Triangle WorldTriangle(const Mesh& mesh, int index, const Matrix4x4& toWorld)
{
    const std::vector<Vector3>& vertices = mesh.Vertices();
    const std::vector<int>& triangles = mesh.Triangles();
    Triangle tri;
    for (std::size_t k = 0; k < 3; ++k)
    {
        const int vertex = triangles[static_cast<std::size_t>(index) * 3 + k];
        tri.v[k] = toWorld.MultiplyPoint3x4(vertices[static_cast<std::size_t>(vertex)]);
    }
    return tri;
}

Matrix4x4 ToWorld(const Collider& collider)
{
    return collider.GetTransform()->LocalToWorldMatrix();
}

// Hands each triangle of a mesh collider, in world space, with its index to
// visit until visit returns true; true when it did. A collider without a mesh
// has none.
template <class Visit> bool AnyWorldTriangle(const MeshCollider& collider, Visit visit)
{
    const Mesh* mesh = collider.SharedMesh();
    if (mesh == nullptr)
        return false;
    const Matrix4x4 toWorld = ToWorld(collider);
    for (int i = 0; i < mesh->TriangleCount(); ++i)
    {
        if (visit(WorldTriangle(*mesh, i, toWorld), i))
            return true;
    }
    return false;
}

bool Overlaps(const Collider& collider, const Vector3& center, float radius)
{
    const float limit = radius * radius;
    if (const auto* box = dynamic_cast<const BoxCollider*>(&collider))
    {
        const OrientedBox world = WorldBox(*box);
        return (PhysicsShapes::ClosestPointOnBox(world, center) - center).SqrMagnitude() <= limit;
    }
    if (const auto* meshCollider = dynamic_cast<const MeshCollider*>(&collider))
    {
        return AnyWorldTriangle(
            *meshCollider,
            [&](const Triangle& tri, int) {
                return (PhysicsShapes::ClosestPointOnTriangle(tri, center) - center).SqrMagnitude() <= limit;
            });
    }
    return false;
}

// The unit direction of a query, or zero when it has none.
Vector3 QueryDirection(const Vector3& direction)
{
    return Finite(direction) ? direction.Normalized() : Vector3::Zero();
}

bool ValidLength(float length)
{
    return length >= 0.0f;
}

} // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers)
{
    const Vector3 dir = QueryDirection(direction);
    if (dir.SqrMagnitude() == 0.0f || !Finite(origin) || !ValidLength(maxDistance))
        return false;
    float best = kNoHit;
    for (Collider* collider : Colliders())
    {
        if (!TakesPart(*collider, layerMask, triggers))
            continue;
        if (const auto* box = dynamic_cast<const BoxCollider*>(collider))
        {
            if (!MayHitRootBox(*box, origin, dir, std::min(best, maxDistance)))
                continue;
            Vector3 normal;
            const float t = PhysicsShapes::RayBox(origin, dir, WorldBox(*box), normal);
            if (t <= maxDistance && t < best)
            {
                best = t;
                hit = RaycastHit{origin + dir * t, normal, Vector3::Zero(), t, collider, -1};
            }
        }
        else if (const auto* meshCollider = dynamic_cast<const MeshCollider*>(collider))
        {
            AnyWorldTriangle(*meshCollider,
                             [&](const Triangle& tri, int i)
                             {
                                 Vector3 weights;
                                 const float t = PhysicsShapes::RayTriangle(origin, dir, tri, false, weights);
                                 if (t <= maxDistance && t < best)
                                 {
                                     best = t;
                                     hit = RaycastHit{origin + dir * t, PhysicsShapes::FrontNormal(tri),
                                                      weights,          t,
                                                      collider,         i};
                                 }
                                 return false;
                             });
        }
    }
    return best != kNoHit;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers)
{
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers)
{
    if (!ValidLength(radius) || !std::isfinite(radius))
        return false;
    if (radius == 0.0f)
        return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
    const Vector3 dir = QueryDirection(direction);
    if (dir.SqrMagnitude() == 0.0f || !Finite(origin) || !ValidLength(maxDistance))
        return false;
    float best = kNoHit;
    for (Collider* collider : Colliders())
    {
        if (!TakesPart(*collider, layerMask, triggers) || Overlaps(*collider, origin, radius))
            continue;
        if (const auto* box = dynamic_cast<const BoxCollider*>(collider))
        {
            const OrientedBox world = WorldBox(*box);
            const float t = PhysicsShapes::SweepSphereBox(origin, dir, radius, world);
            if (t <= maxDistance && t < best)
            {
                best = t;
                const Vector3 center = origin + dir * t;
                const Vector3 contact = PhysicsShapes::ClosestPointOnBox(world, center);
                hit = RaycastHit{contact, (center - contact).Normalized(), Vector3::Zero(), t, collider, -1};
            }
        }
        else if (const auto* meshCollider = dynamic_cast<const MeshCollider*>(collider))
        {
            AnyWorldTriangle(*meshCollider,
                             [&](const Triangle& tri, int i)
                             {
                                 const float t = PhysicsShapes::SweepSphereTriangle(origin, dir, radius, tri);
                                 if (t <= maxDistance && t < best)
                                 {
                                     best = t;
                                     const Vector3 center = origin + dir * t;
                                     const Vector3 contact =
                                         PhysicsShapes::ClosestPointOnTriangle(tri, center);
                                     hit = RaycastHit{contact,
                                                      (center - contact).Normalized(),
                                                      PhysicsShapes::Barycentric(tri, contact),
                                                      t,
                                                      collider,
                                                      i};
                                 }
                                 return false;
                             });
        }
    }
    return best != kNoHit;
}

bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask,
                          QueryTriggerInteraction triggers)
{
    Collider* found = nullptr;
    return OverlapSphereNonAlloc(position, radius, &found, 1, layerMask, triggers) > 0;
}

int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, Collider** results, int capacity,
                                   int layerMask, QueryTriggerInteraction triggers)
{
    if (results == nullptr || capacity <= 0 || !ValidLength(radius) || !Finite(position))
        return 0;
    int count = 0;
    for (Collider* collider : Colliders())
    {
        if (count == capacity)
            break;
        if (TakesPart(*collider, layerMask, triggers) && Overlaps(*collider, position, radius))
            results[count++] = collider;
    }
    return count;
}

bool Physics::ComputePenetration(const Collider* a, const Vector3& positionA, const Quaternion& rotationA,
                                 const Collider* b, const Vector3& positionB, const Quaternion& rotationB,
                                 Vector3& direction, float& distance)
{
    if (a == nullptr || a->IsDestroyed())
        throw std::invalid_argument("ComputePenetration: collider A is null or destroyed");
    if (b == nullptr || b->IsDestroyed())
        throw std::invalid_argument("ComputePenetration: collider B is null or destroyed");
    const auto* boxA = dynamic_cast<const BoxCollider*>(a);
    if (boxA == nullptr)
        throw std::invalid_argument("ComputePenetration: collider A must be a box");
    const OrientedBox worldA =
        WorldBox(*boxA, Matrix4x4::TRS(positionA, rotationA, a->GetTransform()->LossyScale()));
    const Matrix4x4 toWorldB = Matrix4x4::TRS(positionB, rotationB, b->GetTransform()->LossyScale());
    if (const auto* boxB = dynamic_cast<const BoxCollider*>(b))
        return PhysicsShapes::PenetrationBoxBox(worldA, WorldBox(*boxB, toWorldB), direction, distance);
    const auto* meshB = dynamic_cast<const MeshCollider*>(b);
    const Mesh* mesh = meshB != nullptr ? meshB->SharedMesh() : nullptr;
    if (mesh == nullptr)
        return false;
    bool found = false;
    for (int i = 0; i < mesh->TriangleCount(); ++i)
    {
        Vector3 d;
        float s = 0.0f;
        if (PhysicsShapes::PenetrationBoxTriangle(worldA, WorldTriangle(*mesh, i, toWorldB), d, s) &&
            (!found || s > distance))
        {
            found = true;
            direction = d;
            distance = s;
        }
    }
    return found;
}

void Physics::Enlist(Collider* collider)
{
    Colliders().push_back(collider);
}

void Physics::Delist(Collider* collider)
{
    std::vector<Collider*>& list = Colliders();
    list.erase(std::remove(list.begin(), list.end(), collider), list.end());
}

void Physics::Reset()
{
    s_queriesHitTriggers = true;
}

} // namespace Ostrel
