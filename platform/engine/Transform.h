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

// The axes that Rotate and Translate take (the engine's values).
enum class Space : int
{
    World = 0,
    Self = 1,
};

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

    // Every child becomes a root, keeping its world placement.
    void DetachChildren();

    const Vector3& LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& q);
    const Vector3& LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& s);

    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    // The world scale, exact when no parent rotation skews it.
    Vector3 LossyScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    // Rotations as Euler angles in degrees (Quaternion::Euler).
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 LocalEulerAngles() const { return m_localRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    // The world directions of the local z, y and x axes. Setting forward
    // turns the object to look along it with world up as the hint; setting
    // up or right takes the shortest turn from the world axis.
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    void SetForward(const Vector3& v) { SetRotation(Quaternion::LookRotation(v)); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    void SetUp(const Vector3& v) { SetRotation(Quaternion::FromToRotation(Vector3::Up(), v)); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    void SetRight(const Vector3& v) { SetRotation(Quaternion::FromToRotation(Vector3::Right(), v)); }

    // Turns the forward axis toward worldPosition, worldUp the up hint;
    // nothing for a target at the object's position.
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::Up());
    // By Euler angles about the object's own axes or the world axes.
    void Rotate(const Vector3& eulerAngles, Space relativeTo = Space::Self);
    // By angle degrees about the world axis through point.
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    // Moves along the object's own axes or the world axes.
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);

    // Set when the placement of this transform or of an ancestor changed
    // (or the parent did); true for a new transform; cleared by its users.
    bool HasChanged() const { return m_hasChanged; }
    void SetHasChanged(bool changed) { m_hasChanged = changed; }

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;

    Vector3 TransformPoint(const Vector3& p) const;
    // Rotation only.
    Vector3 TransformDirection(const Vector3& d) const;
    // Scale and rotation, no translation.
    Vector3 TransformVector(const Vector3& v) const;
    // A zero scale on an axis gives 0 on that axis.
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;

protected:
    Transform() = default;

    bool CheckDestroyable() const override;

    // Called after the local position was set from outside, and after a
    // parent change; a derived placement follows the new local position.
    virtual void OnLocalPositionSet() {}
    // Stores the local position without telling OnLocalPositionSet.
    void StoreLocalPosition(const Vector3& p);

private:
    friend class SceneObject;
    friend class Lifecycle;
    friend class Scenes;

    std::vector<Transform*>& SiblingList() const;
    void Detach();
    // Sets the changed flag here and below.
    void MarkChanged();

    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    Vector3 m_localPosition;
    Quaternion m_localRotation;
    Vector3 m_localScale = Vector3::One();
    bool m_hasChanged = true;
};

} // namespace Ostrel
