// Placement of a scene object in its hierarchy: parent, ordered children and
// local position, rotation and scale, with the world values and matrices
// derived from the chain of parents. Every scene object has exactly one; it
// is destroyed with its object only.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

#include <string_view>
#include <vector>

namespace Ostrel
{

class Transform : public Component
{
public:
    Transform* Parent() const { return m_parent; }
    // With worldPositionStays the world position, rotation and (as far as
    // it can be) scale are kept; without it the local values are. Refused
    // (logged) for a parent below this transform and while either object is
    // being destroyed.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root() const;
    // True for this transform itself and for every transform below ancestor.
    bool IsChildOf(const Transform* ancestor) const;

    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // Throws std::out_of_range for a bad index.
    Transform* GetChild(int index) const;
    // Position among the parent's children, or among the scene's roots.
    int GetSiblingIndex() const;
    // Clamped to the valid range.
    void SetSiblingIndex(int index);
    // The descendant at a relative path of child names ("a/b"), inactive
    // ones included; null when there is none.
    Transform* Find(std::string_view path) const;

    const Vector3& LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& p) { m_localPosition = p; }
    const Quaternion& LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& q) { m_localRotation = Quaternion::Normalize(q); }
    const Vector3& LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& s) { m_localScale = s; }

    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    // The world scale, exact when no parent rotation skews it.
    Vector3 LossyScale() const;

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;

    Vector3 TransformPoint(const Vector3& p) const;
    // Rotation only.
    Vector3 TransformDirection(const Vector3& d) const;
    // A zero scale on an axis gives 0 on that axis.
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;

protected:
    Transform() = default;

    bool CheckDestroyable() const override;

private:
    friend class SceneObject;
    friend class Lifecycle;
    friend class Scenes;

    std::vector<Transform*>& SiblingList() const;
    void Detach();

    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    Vector3 m_localPosition;
    Quaternion m_localRotation;
    Vector3 m_localScale = Vector3::One();
};

} // namespace Ostrel
