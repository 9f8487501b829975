// The physics queries: each walks the live colliders, builds their world
// shapes from their transforms at the call and keeps the nearest result. A
// ray cast first screens each box by a ball around it and builds the box
// only for the few it may meet; the hit itself comes from the same exact
// test on the same world box as without the screen.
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

// The scene object of a collider that takes part in the query, else null.
const SceneObject* Participant(const Collider& collider, int layerMask, QueryTriggerInteraction triggers)
{
    if (collider.IsDestroyed() || !collider.Enabled())
        return nullptr;
    const SceneObject* object = collider.GetSceneObject();
    if (object == nullptr || !object->ActiveInHierarchy())
        return nullptr;
    if (((static_cast<std::uint32_t>(layerMask) >> object->Layer()) & 1u) == 0)
        return nullptr;
    if (!collider.IsTrigger())
        return object;
    switch (triggers)
    {
    case QueryTriggerInteraction::Ignore:
        return nullptr;
    case QueryTriggerInteraction::Collide:
        return object;
    default:
        return Physics::QueriesHitTriggers() ? object : nullptr;
    }
}

bool TakesPart(const Collider& collider, int layerMask, QueryTriggerInteraction triggers)
{
    return Participant(collider, layerMask, triggers) != nullptr;
}

// The collider as a box or a mesh collider, or null when it is the other.
const BoxCollider* AsBox(const Collider& collider)
{
    return collider.Shape() == ColliderShape::Box ? static_cast<const BoxCollider*>(&collider) : nullptr;
}

const MeshCollider* AsMesh(const Collider& collider)
{
    return collider.Shape() == ColliderShape::Mesh ? static_cast<const MeshCollider*>(&collider) : nullptr;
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
OrientedBox WorldBox(const BoxCollider& box, const Transform* place)
{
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

// False when the ray surely misses, within limit, a box whose points all lie
// within reach of center: the ray passes farther than reach from center, or
// that ball lies wholly behind the origin or beyond limit. The tolerance
// grows with the distance, so the rounding of these sums never screens out
// a box that the exact test would hit, however far away or large it is.
[[gnu::always_inline]] inline bool MayMeetBall(const Vector3& origin, const Vector3& dir,
                                               const Vector3& center, float reach, float limit)
{
    const Vector3 m = center - origin;
    const float along = Vector3::Dot(m, dir);
    const Vector3 across = m - dir * along;
    const float r = reach + 1e-6f * (std::fabs(m.x) + std::fabs(m.y) + std::fabs(m.z) + reach) + 1e-6f;
    // One combined test: which part fails varies from box to box.
    return !((Vector3::Dot(across, across) > r * r) | (along < -r) | (along - r > limit));
}

// The screen of a box on a root transform, read directly as WorldBox does:
// false when the ray surely misses it within limit.
[[gnu::always_inline]] inline bool RootBoxMayMeet(const BoxCollider& box, const Transform* place,
                                                  const Vector3& origin, const Vector3& dir, float limit)
{
    const Vector3& size = box.Size();
    const Vector3& scale = place->LocalScale();
    Vector3 center = place->LocalPosition();
    if (box.Center().SqrMagnitude() != 0.0f)
        center += place->LocalRotation() * Vector3::Scale(scale, box.Center());
    const float reach =
        (std::fabs(scale.x * size.x) + std::fabs(scale.y * size.y) + std::fabs(scale.z * size.z)) * 0.5f;
    return MayMeetBall(origin, dir, center, reach, limit);
}

// The distance at which the ray enters the box, or kNoHit, with the entered
// face's normal. A box below a parent is screened first on its matrix, the
// lengths of the matrix's columns bounded by the sums of their parts (a root
// box was screened by the caller). Kept out of line: most boxes never get
// here, and the query's loop stays small.
[[gnu::noinline]] float RayIntoBox(const BoxCollider& box, const Transform* place, const Vector3& origin,
                                   const Vector3& dir, float limit, Vector3& normal)
{
    if (place->Parent() == nullptr)
        return PhysicsShapes::RayBox(origin, dir, WorldBox(box, place), normal);
    const Matrix4x4 toWorld = place->LocalToWorldMatrix();
    const Vector3& size = box.Size();
    const float sizes[3] = {size.x, size.y, size.z};
    float reach = 0.0f;
    for (int i = 0; i < 3; ++i)
        reach += (std::fabs(toWorld(0, i)) + std::fabs(toWorld(1, i)) + std::fabs(toWorld(2, i))) *
                 std::fabs(sizes[i]) * 0.5f;
    if (!MayMeetBall(origin, dir, toWorld.MultiplyPoint3x4(box.Center()), reach, limit))
        return kNoHit;
    return PhysicsShapes::RayBox(origin, dir, WorldBox(box, toWorld), normal);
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
    if (const BoxCollider* box = AsBox(collider))
    {
        const OrientedBox world = WorldBox(*box, box->GetTransform());
        return (PhysicsShapes::ClosestPointOnBox(world, center) - center).SqrMagnitude() <= limit;
    }
    if (const MeshCollider* meshCollider = AsMesh(collider))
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
    const Vector3 from = origin;
    // The nearest hit so far; the caller's hit is written once, at the end.
    float best = kNoHit;
    Collider* nearest = nullptr;
    Vector3 normal;
    Vector3 weights;
    int triangle = -1;
    for (Collider* collider : Colliders())
    {
        const SceneObject* object = Participant(*collider, layerMask, triggers);
        if (object == nullptr)
            continue;
        if (const BoxCollider* box = AsBox(*collider))
        {
            const Transform* place = object->GetTransform();
            const float limit = std::min(best, maxDistance);
            if (place->Parent() == nullptr && !RootBoxMayMeet(*box, place, from, dir, limit))
                continue;
            Vector3 entered;
            const float t = RayIntoBox(*box, place, from, dir, limit, entered);
            if (t <= maxDistance && t < best)
            {
                best = t;
                nearest = collider;
                normal = entered;
                weights = Vector3::Zero();
                triangle = -1;
            }
        }
        else if (const MeshCollider* meshCollider = AsMesh(*collider))
        {
            AnyWorldTriangle(*meshCollider,
                             [&](const Triangle& tri, int i)
                             {
                                 Vector3 at;
                                 const float t = PhysicsShapes::RayTriangle(from, dir, tri, false, at);
                                 if (t <= maxDistance && t < best)
                                 {
                                     best = t;
                                     nearest = collider;
                                     normal = PhysicsShapes::FrontNormal(tri);
                                     weights = at;
                                     triangle = i;
                                 }
                                 return false;
                             });
        }
    }
    if (nearest == nullptr)
        return false;
    hit = RaycastHit{from + dir * best, normal, weights, best, nearest, triangle};
    return true;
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
        if (const BoxCollider* box = AsBox(*collider))
        {
            const OrientedBox world = WorldBox(*box, box->GetTransform());
            const float t = PhysicsShapes::SweepSphereBox(origin, dir, radius, world);
            if (t <= maxDistance && t < best)
            {
                best = t;
                const Vector3 center = origin + dir * t;
                const Vector3 contact = PhysicsShapes::ClosestPointOnBox(world, center);
                hit = RaycastHit{contact, (center - contact).Normalized(), Vector3::Zero(), t, collider, -1};
            }
        }
        else if (const MeshCollider* meshCollider = AsMesh(*collider))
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
    const BoxCollider* boxA = AsBox(*a);
    if (boxA == nullptr)
        throw std::invalid_argument("ComputePenetration: collider A must be a box");
    const OrientedBox worldA =
        WorldBox(*boxA, Matrix4x4::TRS(positionA, rotationA, a->GetTransform()->LossyScale()));
    const Matrix4x4 toWorldB = Matrix4x4::TRS(positionB, rotationB, b->GetTransform()->LossyScale());
    if (const BoxCollider* boxB = AsBox(*b))
        return PhysicsShapes::PenetrationBoxBox(worldA, WorldBox(*boxB, toWorldB), direction, distance);
    const MeshCollider* meshB = AsMesh(*b);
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
