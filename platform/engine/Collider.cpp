// Colliders enter the physics queries' list when made and leave it when
// their memory goes.
#include "platform/engine/Collider.h"

#include "platform/engine/Physics.h"
#include "platform/engine/Transform.h"

namespace Ostrel
{

// Computes a box collider's world bounds and clones both kinds of collider. A clone is built anew,
// so this base constructor enlists it without further calls; CopySettingsTo then carries over the
// shared flags and each CloneFor its own fields.
Collider::Collider(ColliderShape shape) : m_shape(shape)
{
    Physics::Enlist(this);
}

Collider::~Collider()
{
    Physics::Delist(this);
}

void Collider::CopySettingsTo(Collider& copy) const
{
    copy.m_enabled = m_enabled;
    copy.m_isTrigger = m_isTrigger;
}

Bounds BoxCollider::WorldBounds() const
{
    const Transform* t = GetTransform();
    const Vector3 half = m_size * 0.5f;
    Bounds bounds(t->TransformPoint(m_center - half), Vector3::Zero());
    for (int corner = 1; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of corner pick the sign on x, y and z: corner 5 (binary 101) gives +x,
        // -y, +z. Corner 0, all minus, already seeded the bounds, so the loop starts at 1.
        const Vector3 local(m_center.x + ((corner & 1) != 0 ? half.x : -half.x),
                            m_center.y + ((corner & 2) != 0 ? half.y : -half.y),
                            m_center.z + ((corner & 4) != 0 ? half.z : -half.z));
        bounds.Encapsulate(t->TransformPoint(local));
    }
    return bounds;
}

std::unique_ptr<Component> BoxCollider::CloneFor(const CloneMap& /*map*/) const
{
    auto copy = std::make_unique<BoxCollider>();
    CopySettingsTo(*copy);
    copy->m_center = m_center;
    copy->m_size = m_size;
    return copy;
}

std::unique_ptr<Component> MeshCollider::CloneFor(const CloneMap& /*map*/) const
{
    auto copy = std::make_unique<MeshCollider>();
    CopySettingsTo(*copy);
    copy->m_sharedMesh = m_sharedMesh;
    return copy;
}

} // namespace Ostrel
