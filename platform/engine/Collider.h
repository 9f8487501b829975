// Colliders: the shapes that the physics queries see, on the full transform
// of their scene object (position, rotation and scale, read at each query).
// A collider takes part while it is enabled, its object is active in the
// hierarchy and its object's layer is in the query's mask; a trigger only
// when the query lets triggers in (Physics). A box is given by its centre
// and size in the object's space (a new one is a unit box at the object's
// centre); a mesh collider uses the triangles of its shared mesh.
#pragma once

#include "platform/engine/Bounds.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Vector3.h"

#include <cstdint>

namespace Ostrel
{

// What a collider is, fixed when it is made, so the queries tell the kinds
// apart without a dynamic cast.
enum class ColliderShape : std::uint8_t
{
    Box,
    Mesh,
};

class Collider : public Component
{
public:
    ~Collider() override;

    ColliderShape Shape() const { return m_shape; }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool isTrigger) { m_isTrigger = isTrigger; }

protected:
    explicit Collider(ColliderShape shape);
    void CopySettingsTo(Collider& copy) const;

private:
    ColliderShape m_shape;
    bool m_enabled = true;
    bool m_isTrigger = false;
};

class BoxCollider : public Collider
{
public:
    BoxCollider() : Collider(ColliderShape::Box) {}

    const Vector3& Center() const { return m_center; }
    void SetCenter(const Vector3& center) { m_center = center; }
    const Vector3& Size() const { return m_size; }
    void SetSize(const Vector3& size) { m_size = size; }
    // The world-space box that holds the collider's box.
    Bounds WorldBounds() const;

    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

private:
    Vector3 m_center;
    Vector3 m_size = Vector3::One();
};

class MeshCollider : public Collider
{
public:
    MeshCollider() : Collider(ColliderShape::Mesh) {}

    // Null when none was set or the mesh was destroyed.
    Mesh* SharedMesh() const { return m_sharedMesh.Get(); }
    void SetSharedMesh(Mesh* mesh) { m_sharedMesh = mesh; }

    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

private:
    Handle<Mesh> m_sharedMesh;
};

} // namespace Ostrel
