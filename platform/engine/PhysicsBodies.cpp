// The rigid body's moves and the 2D box's point test.
#include "platform/engine/PhysicsBodies.h"

#include "platform/engine/Transform.h"

#include <cmath>
#include <stdexcept>

namespace Ostrel
{

// Lets a rigid body act without a simulation step: moves write straight to the Transform, which
// Position and Rotation read back, so the body holds no placement of its own. AddForce changes
// only the stored velocity. The box test compares world x and y and ignores z.
void RigidBody::SetMass(float mass)
{
    // Written as a negated comparison so that NaN is rejected too.
    if (!(mass > 0.0f) || !std::isfinite(mass))
        throw std::invalid_argument("RigidBody: the mass must be positive");
    m_mass = mass;
}

Vector3 RigidBody::Position() const
{
    return GetTransform()->Position();
}

Quaternion RigidBody::Rotation() const
{
    return GetTransform()->Rotation();
}

void RigidBody::MovePosition(const Vector3& position)
{
    GetTransform()->SetPosition(position);
}

void RigidBody::MoveRotation(const Quaternion& rotation)
{
    GetTransform()->SetRotation(rotation);
}

void RigidBody::AddForce(const Vector3& force)
{
    // SetMass keeps m_mass above zero, so this never divides by zero: force (4, 0, 0) on mass 2
    // adds (2, 0, 0).
    if (!m_isKinematic)
        m_velocity = m_velocity + force * (1.0f / m_mass);
}

bool BoxCollider2D::OverlapPoint(const Vector2& point) const
{
    if (!Enabled())
        return false;
    const Vector3 position = GetTransform()->Position();
    const float dx = point.x - (position.x + Offset().x);
    const float dy = point.y - (position.y + Offset().y);
    // The edges count as inside: size 1 reaches 0.5 each way.
    return std::fabs(dx) <= m_size.x * 0.5f && std::fabs(dy) <= m_size.y * 0.5f;
}

} // namespace Ostrel
