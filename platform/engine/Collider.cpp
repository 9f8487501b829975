// Colliders enter the physics queries' list when made and leave it when
// their memory goes.
#include "platform/engine/Collider.h"

#include "platform/engine/Physics.h"

namespace Ostrel
{

Collider::Collider(ColliderShape shape) : m_shape(shape)
{
    Physics::Enlist(this);
}

Collider::~Collider()
{
    Physics::Delist(this);
}

} // namespace Ostrel
