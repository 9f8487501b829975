// A transform for layout rectangles (UI elements): anchors, pivot, anchored
// position and size difference to the anchors; the offsets of the
// lower-left and upper-right corners from their anchors derive from them
// (setting one moves that corner only). Its rectangle, in its own space,
// takes its size from the parent's rectangle between the anchors plus the
// size difference (a parent without one counts as size 0) and lies around
// the pivot. The local position and the anchored position are one
// placement: the local x and y are the anchored position plus the anchor
// reference point (the pivot's point between the anchors in the parent's
// rectangle). Setting either moves the other; a change of the parent's
// rectangle keeps the anchored position and moves the local one. When the
// rectangle's size changes, the object's behaviours hear
// OnRectTransformDimensionsChange.
#pragma once

#include "platform/engine/Rect.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace Ostrel
{

class RectLayoutTransform final : public Transform
{
public:
    const Vector2& AnchorMin() const { return m_anchorMin; }
    void SetAnchorMin(const Vector2& v);
    const Vector2& AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(const Vector2& v);
    const Vector2& AnchoredPosition() const { return m_anchoredPosition; }
    void SetAnchoredPosition(const Vector2& v);
    const Vector2& SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(const Vector2& v);
    const Vector2& Pivot() const { return m_pivot; }
    void SetPivot(const Vector2& v);

    // The anchored position with the local z.
    Vector3 AnchoredPosition3D() const
    {
        return {m_anchoredPosition.x, m_anchoredPosition.y, LocalPosition().z};
    }
    void SetAnchoredPosition3D(const Vector3& v);
    Vector2 OffsetMin() const { return m_anchoredPosition - Vector2::Scale(m_sizeDelta, m_pivot); }
    void SetOffsetMin(const Vector2& v);
    Vector2 OffsetMax() const
    {
        return m_anchoredPosition + Vector2::Scale(m_sizeDelta, Vector2::One() - m_pivot);
    }
    void SetOffsetMax(const Vector2& v);
    Rect GetRect() const;
    // The rectangle's four corners, bottom left, top left, top right and
    // bottom right, in its own space (z 0) and in the world.
    void GetLocalCorners(Vector3 (&corners)[4]) const;
    void GetWorldCorners(Vector3 (&corners)[4]) const;

    // The parent's edges, in the engine's order.
    enum class Edge
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    // Anchors both anchors of the edge's axis to that edge of the parent and
    // places the rectangle inset from it, size long on that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Gives the rectangle size along axis (0 or 1) with the anchors as
    // they are, changing only the size difference.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The local rotation as Euler angles in degrees.
    Vector3 LocalEulerAngles() const { return LocalRotation().EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

protected:
    void OnLocalPositionSet() override;

private:
    friend class SceneObject;

    RectLayoutTransform() = default;

    // The size of the parent's rectangle (0 without one) and the point the
    // anchored position counts from, in the parent's space.
    Vector2 ParentSize() const;
    Vector2 AnchorReference() const;
    // Places the local position from the anchored position, then lets the
    // rectangle children follow; tells the size change when there is one.
    void Reapply();

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_anchoredPosition;
    Vector2 m_sizeDelta{100.0f, 100.0f};
    Vector2 m_pivot{0.5f, 0.5f};
    // The size at the last placement, to tell a size change.
    Vector2 m_size{100.0f, 100.0f};
};

} // namespace Ostrel
