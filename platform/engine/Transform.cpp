// Hierarchy changes, path lookup and the local/world maths of transforms.
// Walks up the parent chain are loops, so deep hierarchies cannot exhaust
// the stack.
#include "platform/engine/Transform.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Ostrel
{

namespace
{

// Keeps the tree of transforms and works out world placement from it. Local position, rotation and
// scale are what is stored; world values are computed on request along the parent chain, and the
// world setters convert back to local ones through the parent. A transform is listed among its
// parent's children or, without a parent, among its scene's roots, and SetParent keeps that list
// and m_parent in step. Changes of placement flag the whole subtree through MarkChanged. Undoing a
// scale of 0 gives 0 instead of infinity or NaN.
float DivideOrZero(float value, float divisor)
{
    return divisor != 0.0f ? value / divisor : 0.0f;
}

} // namespace

Transform* Transform::Root() const
{
    const Transform* t = this;
    while (t->m_parent != nullptr)
    {
        t = t->m_parent;
    }
    return const_cast<Transform*>(t);
}

// A null ancestor gives false, since the loop ends before t could compare equal to it.
bool Transform::IsChildOf(const Transform* ancestor) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_parent)
    {
        if (t == ancestor)
        {
            return true;
        }
    }
    return false;
}

Transform* Transform::GetChild(int index) const
{
    if (index < 0 || index >= ChildCount())
    {
        throw std::out_of_range("Transform child out of bounds");
    }
    return m_children[static_cast<std::size_t>(index)];
}

// A transform without a parent is looked up through its object's m_rootScene, which must be set by
// then.
std::vector<Transform*>& Transform::SiblingList() const
{
    return m_parent != nullptr ? m_parent->m_children : GetSceneObject()->m_rootScene->m_roots;
}

int Transform::GetSiblingIndex() const
{
    const std::vector<Transform*>& siblings = SiblingList();
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index)
{
    std::vector<Transform*>& siblings = SiblingList();
    // Clamped against the size before the removal, so the largest target is the end of the list
    // after it: with 4 siblings, index 9 becomes 3 and the insert appends to the 3 left.
    const int target = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    std::erase(siblings, this);
    siblings.insert(siblings.begin() + target, this);
}

// Finds the list through m_parent, so it must run before m_parent changes. m_parent itself is left
// as it was.
void Transform::Detach()
{
    std::erase(SiblingList(), this);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    SceneObject* obj = GetSceneObject();
    // Also true for a root given null: its place among the siblings stays and nothing is sent.
    if (parent == m_parent)
    {
        return;
    }
    if (obj->IsBeingDestroyed() || (parent != nullptr && parent->GetSceneObject()->IsBeingDestroyed()))
    {
        EngineLog::LogError("Cannot change the parent of '" + Name() +
                            "' while it or the new parent is being destroyed");
        return;
    }
    // IsChildOf counts the transform itself, so this also refuses self-parenting. A cycle would
    // make the walks up the parents endless.
    if (parent != nullptr && parent->IsChildOf(this))
    {
        EngineLog::LogError("Cannot make '" + Name() + "' a child of itself or of one of its descendants");
        return;
    }

    // Read before relinking, because these values derive from the old chain of parents.
    const Vector3 worldPosition = worldPositionStays ? Position() : Vector3();
    const Quaternion worldRotation = worldPositionStays ? Rotation() : Quaternion();
    const Vector3 worldScale = worldPositionStays ? LossyScale() : Vector3();
    Scene* scene = obj->GetScene();
    // Looked up again after the Lifecycle calls below, so that a parent destroyed in the meantime
    // is not notified.
    const Handle<SceneObject> oldParent(m_parent != nullptr ? m_parent->GetSceneObject() : nullptr);
    const Handle<SceneObject> newParent(parent != nullptr ? parent->GetSceneObject() : nullptr);

    Detach();
    m_parent = parent;
    MarkChanged();
    if (parent != nullptr)
    {
        parent->m_children.push_back(this);
    }
    else
    {
        obj->m_rootScene = scene;
        scene->m_roots.push_back(this);
    }

    if (worldPositionStays)
    {
        // Both setters convert through m_parent, so they must follow the relinking to give values
        // local to the new parent.
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        if (parent != nullptr)
        {
            // An axis the parent flattens to 0 keeps its local scale.
            const Vector3 parentScale = parent->LossyScale();
            const auto keep = [](float world, float parentAxis, float local)
            { return parentAxis != 0.0f ? world / parentAxis : local; };
            // For example, a world scale of 6 under a parent axis of 3 is stored as 2.
            m_localScale = {keep(worldScale.x, parentScale.x, m_localScale.x),
                            keep(worldScale.y, parentScale.y, m_localScale.y),
                            keep(worldScale.z, parentScale.z, m_localScale.z)};
        }
        else
        {
            m_localScale = worldScale;
        }
    }
    // Called even if SetPosition did so above, because rotation and scale are final only now.
    // Without worldPositionStays this is the one call.
    OnLocalPositionSet();

    const Handle<SceneObject> self(obj);
    Lifecycle::RefreshActive(obj);
    // obj is used after RefreshActive only while its handle still resolves.
    if (self)
    {
        Lifecycle::SendParentChanged(obj);
    }
    if (SceneObject* p = oldParent.Get())
    {
        Lifecycle::SendChildrenChanged(p);
    }
    if (SceneObject* p = newParent.Get())
    {
        Lifecycle::SendChildrenChanged(p);
    }
}

Transform* Transform::Find(std::string_view path) const
{
    // An empty path finds nothing, not this transform itself.
    if (path.empty())
    {
        return nullptr;
    }
    const std::vector<std::string_view> parts = SplitObjectPath(path);
    // Depth first in sibling order, so the first match along the children's
    // order wins, trying later siblings when a branch does not complete.
    std::vector<std::pair<const Transform*, std::size_t>> stack{{this, 0}};
    while (!stack.empty())
    {
        const auto [t, depth] = stack.back();
        stack.pop_back();
        // depth counts the path parts matched so far, so here t matched the last one.
        if (depth == parts.size())
        {
            return const_cast<Transform*>(t);
        }
        // Pushed in reverse so that the first sibling is popped first. For "a/b" with two children
        // named a, the first is tried; if it has no b it pushes nothing, and the second is popped
        // next.
        for (auto it = t->m_children.rbegin(); it != t->m_children.rend(); ++it)
        {
            if ((*it)->Name() == parts[depth])
            {
                stack.emplace_back(*it, depth + 1);
            }
        }
    }
    return nullptr;
}

Vector3 Transform::Position() const
{
    // The local position is in the parent's space, so this transform's own rotation and scale play
    // no part.
    return m_parent != nullptr ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

// Where a parent's scale is 0 on an axis, p may be out of reach, and Position can then return
// another point.
void Transform::SetPosition(const Vector3& p)
{
    SetLocalPosition(m_parent != nullptr ? m_parent->InverseTransformPoint(p) : p);
}

void Transform::SetLocalPosition(const Vector3& p)
{
    StoreLocalPosition(p);
    OnLocalPositionSet();
}

void Transform::StoreLocalPosition(const Vector3& p)
{
    m_localPosition = p;
    MarkChanged();
}

void Transform::SetLocalRotation(const Quaternion& q)
{
    // Normalised at each store so that rounding from repeated products, as in Rotate, does not
    // build up.
    m_localRotation = Quaternion::Normalize(q);
    MarkChanged();
}

void Transform::SetLocalScale(const Vector3& s)
{
    m_localScale = s;
    MarkChanged();
}

void Transform::MarkChanged()
{
    // Set before the early return, so a transform without children is flagged without a list.
    m_hasChanged = true;
    if (m_children.empty())
        return;
    ScratchList<Transform*> stack;
    stack->push_back(this);
    while (!stack->empty())
    {
        Transform* t = stack->back();
        stack->pop_back();
        t->m_hasChanged = true;
        stack->insert(stack->end(), t->m_children.begin(), t->m_children.end());
    }
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q)
{
    SetPosition(p);
    SetRotation(q);
}

void Transform::DetachChildren()
{
    // A copy: each SetParent changes the list.
    ScratchList<Transform*> children;
    children->assign(m_children.begin(), m_children.end());
    for (Transform* child : *children)
        child->SetParent(nullptr, true);
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp)
{
    const Vector3 direction = worldPosition - Position();
    if (direction.SqrMagnitude() == 0.0f)
        return;
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::Rotate(const Vector3& eulerAngles, Space relativeTo)
{
    const Quaternion turn = Quaternion::Euler(eulerAngles);
    // Multiplying the turn on the right applies it about the object's own axes; on the left of the
    // world rotation it applies about the world axes.
    if (relativeTo == Space::Self)
        SetLocalRotation(m_localRotation * turn);
    else
        SetRotation(turn * Rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle)
{
    const Quaternion turn = Quaternion::AngleAxis(angle, axis);
    // The offset from point is turned and added back: for point (1, 0, 0), position (3, 0, 0) and
    // 180 degrees about y, the offset (2, 0, 0) becomes (-2, 0, 0) and the position (-1, 0, 0).
    SetPosition(point + turn * (Position() - point));
    SetRotation(turn * Rotation());
}

void Transform::Translate(const Vector3& translation, Space relativeTo)
{
    // Own axes are taken by rotation alone, so a translation of length 2 moves 2 world units
    // whatever the scale.
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

Quaternion Transform::Rotation() const
{
    Quaternion q = m_localRotation;
    for (const Transform* t = m_parent; t != nullptr; t = t->m_parent)
    {
        // Each parent goes on the left, so the local rotation applies first and the root's last.
        q = t->m_localRotation * q;
    }
    return q;
}

void Transform::SetRotation(const Quaternion& q)
{
    // Solves parent rotation * local = q for the local rotation.
    SetLocalRotation(m_parent != nullptr ? Quaternion::Inverse(m_parent->Rotation()) * q : q);
}

Vector3 Transform::LossyScale() const
{
    // The world rotation-and-scale with the world rotation taken out.
    const Matrix4x4 scaled = Matrix4x4::Rotate(Quaternion::Inverse(Rotation())) * LocalToWorldMatrix();
    // Only the diagonal is read; what skew leaves in the other cells is ignored.
    return {scaled(0, 0), scaled(1, 1), scaled(2, 2)};
}

Matrix4x4 Transform::LocalToWorldMatrix() const
{
    Matrix4x4 m = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
    for (const Transform* t = m_parent; t != nullptr; t = t->m_parent)
    {
        // Parents multiply from the left, giving the same mapping as TransformPoint.
        m = Matrix4x4::TRS(t->m_localPosition, t->m_localRotation, t->m_localScale) * m;
    }
    return m;
}

Matrix4x4 Transform::WorldToLocalMatrix() const
{
    return LocalToWorldMatrix().Inverse();
}

Vector3 Transform::TransformPoint(const Vector3& p) const
{
    Vector3 v = p;
    for (const Transform* t = this; t != nullptr; t = t->m_parent)
    {
        // Scale, then rotation, then translation: with scale 2, no rotation and position 10 on an
        // axis, 3 becomes 16.
        v = t->m_localRotation * Vector3::Scale(v, t->m_localScale) + t->m_localPosition;
    }
    return v;
}

Vector3 Transform::TransformDirection(const Vector3& d) const
{
    return Rotation() * d;
}

Vector3 Transform::TransformVector(const Vector3& v) const
{
    Vector3 result = v;
    for (const Transform* t = this; t != nullptr; t = t->m_parent)
    {
        result = t->m_localRotation * Vector3::Scale(result, t->m_localScale);
    }
    return result;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const
{
    // The way back starts at the root, so the chain is gathered going up and then walked in
    // reverse.
    ScratchList<const Transform*> chain;
    for (const Transform* t = this; t != nullptr; t = t->m_parent)
    {
        chain->push_back(t);
    }
    Vector3 v = p;
    for (auto it = chain->rbegin(); it != chain->rend(); ++it)
    {
        const Transform* t = *it;
        // Undoes the steps of TransformPoint in opposite order: 16 less position 10 is 6, and
        // divided by scale 2 it is 3 again.
        const Vector3 unrotated = Quaternion::Inverse(t->m_localRotation) * (v - t->m_localPosition);
        v = {DivideOrZero(unrotated.x, t->m_localScale.x), DivideOrZero(unrotated.y, t->m_localScale.y),
             DivideOrZero(unrotated.z, t->m_localScale.z)};
    }
    return v;
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const
{
    return Quaternion::Inverse(Rotation()) * d;
}

bool Transform::CheckDestroyable() const
{
    EngineLog::LogError("Destroying the transform of '" + Name() +
                        "' is not allowed; destroy its scene object instead");
    return false;
}

} // namespace Ostrel
