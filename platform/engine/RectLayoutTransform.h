// A transform for layout rectangles (UI elements): anchors, pivot, anchored
// position and size difference to the anchors, stored as given; the offsets
// of the lower-left and upper-right corners from their anchors derive from
// them (setting one moves that corner only). Its rectangle, in its own
// space, takes its size from the parent's rectangle between the anchors plus
// the size difference (a parent without one counts as size 0) and lies
// around the pivot.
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
    void SetAnchorMin(const Vector2& v) { m_anchorMin = v; }
    const Vector2& AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(const Vector2& v) { m_anchorMax = v; }
    const Vector2& AnchoredPosition() const { return m_anchoredPosition; }
    void SetAnchoredPosition(const Vector2& v) { m_anchoredPosition = v; }
    const Vector2& SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(const Vector2& v) { m_sizeDelta = v; }
    const Vector2& Pivot() const { return m_pivot; }
    void SetPivot(const Vector2& v) { m_pivot = v; }

    // The anchored position with the local z.
    Vector3 AnchoredPosition3D() const
    {
        return {m_anchoredPosition.x, m_anchoredPosition.y, LocalPosition().z};
    }
    void SetAnchoredPosition3D(const Vector3& v)
    {
        m_anchoredPosition = {v.x, v.y};
        SetLocalPosition({LocalPosition().x, LocalPosition().y, v.z});
    }
    Vector2 OffsetMin() const { return m_anchoredPosition - Vector2::Scale(m_sizeDelta, m_pivot); }
    void SetOffsetMin(const Vector2& v)
    {
        const Vector2 shift = v - OffsetMin();
        m_sizeDelta -= shift;
        m_anchoredPosition += Vector2::Scale(shift, Vector2::One() - m_pivot);
    }
    Vector2 OffsetMax() const
    {
        return m_anchoredPosition + Vector2::Scale(m_sizeDelta, Vector2::One() - m_pivot);
    }
    void SetOffsetMax(const Vector2& v)
    {
        const Vector2 shift = v - OffsetMax();
        m_sizeDelta += shift;
        m_anchoredPosition += Vector2::Scale(shift, m_pivot);
    }
    Rect GetRect() const;
    // The rectangle's four corners, bottom left, top left, top right and
    // bottom right, in its own space (z 0) and in the world. The world
    // corners go through the transform's local placement (TransformPoint);
    // the anchored position is kept apart from it and does not move them.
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

private:
    friend class SceneObject;

    RectLayoutTransform() = default;

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_anchoredPosition;
    Vector2 m_sizeDelta{100.0f, 100.0f};
    Vector2 m_pivot{0.5f, 0.5f};
};

} // namespace Ostrel
