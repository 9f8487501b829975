// The rigid body and the 2D colliders. The stand-in simulates nothing: a
// body keeps its settings and velocities, and its moves place its scene
// object at once; a 2D collider keeps its shape for scripts to read. Main
// thread only.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace Ostrel
{

class RigidBody : public Component
{
public:
    RigidBody() = default;
    // Positive; 1 at first.
    float Mass() const { return m_mass; }
    // Throws std::invalid_argument for a mass that is not positive.
    void SetMass(float mass);
    float Drag() const { return m_drag; }
    void SetDrag(float drag) { m_drag = drag; }
    bool UseGravity() const { return m_useGravity; }
    void SetUseGravity(bool use) { m_useGravity = use; }
    bool IsKinematic() const { return m_isKinematic; }
    void SetIsKinematic(bool kinematic) { m_isKinematic = kinematic; }
    Vector3 Velocity() const { return m_velocity; }
    void SetVelocity(const Vector3& velocity) { m_velocity = velocity; }
    Vector3 AngularVelocity() const { return m_angularVelocity; }
    void SetAngularVelocity(const Vector3& velocity) { m_angularVelocity = velocity; }
    // The scene object's world placement.
    Vector3 Position() const;
    Quaternion Rotation() const;
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    // An impulse: the velocity changes by force / mass (a kinematic body
    // ignores it).
    void AddForce(const Vector3& force);

private:
    float m_mass = 1.0f;
    float m_drag = 0.0f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    Vector3 m_velocity;
    Vector3 m_angularVelocity;
};

class Collider2D : public Component
{
public:
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger) { m_isTrigger = trigger; }
    Vector2 Offset() const { return m_offset; }
    void SetOffset(const Vector2& offset) { m_offset = offset; }

protected:
    Collider2D() = default;

private:
    bool m_enabled = true;
    bool m_isTrigger = false;
    Vector2 m_offset;
};

class BoxCollider2D : public Collider2D
{
public:
    BoxCollider2D() = default;
    // 1 x 1 at first.
    Vector2 Size() const { return m_size; }
    void SetSize(const Vector2& size) { m_size = size; }
    // Whether the world point (x, y) lies in the box, which the object's
    // world position moves (rotations and scales are not applied).
    bool OverlapPoint(const Vector2& point) const;

private:
    Vector2 m_size{1.0f, 1.0f};
};

} // namespace Ostrel
