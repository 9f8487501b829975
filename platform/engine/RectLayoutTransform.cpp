// The rectangle of a layout rectangle, its corners, and the one placement
// that the anchored and the local position share.
#include "platform/engine/RectLayoutTransform.h"

#include "platform/engine/Lifecycle.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel
{

// Computes a layout rectangle from its parent's rectangle and keeps the local and the anchored
// position in step. The setters change the stored anchors, pivot, size difference or anchored
// position and end in Reapply, which derives the local x and y, recurses into the rectangle
// children and reports a size change. OnLocalPositionSet goes the other way, deriving the anchored
// position first and then running the same Reapply. GetRect and ParentSize call each other up the
// parent chain, so a size is computed afresh on each call.
Vector2 RectLayoutTransform::ParentSize() const
{
    if (const auto* parent = dynamic_cast<const RectLayoutTransform*>(Parent()))
    {
        const Rect rect = parent->GetRect();
        return {rect.width, rect.height};
    }
    return {};
}

Vector2 RectLayoutTransform::AnchorReference() const
{
    const auto* parent = dynamic_cast<const RectLayoutTransform*>(Parent());
    if (parent == nullptr)
        return {};
    const Rect rect = parent->GetRect();
    const Vector2 size{rect.width, rect.height};
    // With anchors 0 and 1 and pivot 0.5 this is 0.5; in a parent rectangle with x -50 and width
    // 100 the reference is then -50 + 50 = 0.
    const Vector2 at = m_anchorMin + Vector2::Scale(m_anchorMax - m_anchorMin, m_pivot);
    return Vector2{rect.x, rect.y} + Vector2::Scale(size, at);
}

Rect RectLayoutTransform::GetRect() const
{
    // Parent width 200, anchors 0.25 to 0.75 and size difference 10 give 200 * 0.5 + 10 = 110;
    // pivot 0.5 then puts x at -55.
    const Vector2 size = Vector2::Scale(ParentSize(), m_anchorMax - m_anchorMin) + m_sizeDelta;
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

void RectLayoutTransform::Reapply()
{
    const Vector2 reference = AnchorReference();
    const Vector3 local{reference.x + m_anchoredPosition.x, reference.y + m_anchoredPosition.y,
                        LocalPosition().z};
    if (local.x != LocalPosition().x || local.y != LocalPosition().y)
        StoreLocalPosition(local);
    // The children's placement counts from this rectangle; a callback below
    // may change the children, so the index is checked each time.
    for (int i = 0; i < ChildCount(); ++i)
    {
        if (auto* child = dynamic_cast<RectLayoutTransform*>(GetChild(i)))
            child->Reapply();
    }
    const Rect rect = GetRect();
    const Vector2 size{rect.width, rect.height};
    if (size.x != m_size.x || size.y != m_size.y)
    {
        // Stored before the callback runs, so a Reapply that the callback starts does not report
        // the same size again.
        m_size = size;
        Lifecycle::SendRectDimensionsChanged(GetSceneObject());
    }
}

void RectLayoutTransform::OnLocalPositionSet()
{
    const Vector2 reference = AnchorReference();
    m_anchoredPosition = {LocalPosition().x - reference.x, LocalPosition().y - reference.y};
    Reapply();
}

void RectLayoutTransform::SetAnchorMin(const Vector2& v)
{
    m_anchorMin = v;
    Reapply();
}

void RectLayoutTransform::SetAnchorMax(const Vector2& v)
{
    m_anchorMax = v;
    Reapply();
}

void RectLayoutTransform::SetAnchoredPosition(const Vector2& v)
{
    m_anchoredPosition = v;
    Reapply();
}

void RectLayoutTransform::SetSizeDelta(const Vector2& v)
{
    m_sizeDelta = v;
    Reapply();
}

void RectLayoutTransform::SetPivot(const Vector2& v)
{
    m_pivot = v;
    Reapply();
}

void RectLayoutTransform::SetAnchoredPosition3D(const Vector3& v)
{
    m_anchoredPosition = {v.x, v.y};
    // z goes in first: Reapply copies z from the local position and stores nothing when x and y
    // are unchanged.
    StoreLocalPosition({LocalPosition().x, LocalPosition().y, v.z});
    Reapply();
}

void RectLayoutTransform::SetOffsetMin(const Vector2& v)
{
    // Taken before either field changes, since OffsetMin reads both. With pivot 0.5, size 100 and
    // position 0, moving the minimum from -50 to -30 gives shift 20, size 80 and position 10, so
    // the maximum stays at 50.
    const Vector2 shift = v - OffsetMin();
    m_sizeDelta -= shift;
    m_anchoredPosition += Vector2::Scale(shift, Vector2::One() - m_pivot);
    Reapply();
}

void RectLayoutTransform::SetOffsetMax(const Vector2& v)
{
    const Vector2 shift = v - OffsetMax();
    m_sizeDelta += shift;
    m_anchoredPosition += Vector2::Scale(shift, m_pivot);
    Reapply();
}

void RectLayoutTransform::SetSizeWithCurrentAnchors(int axis, float size)
{
    // Solves GetRect's size formula for the size difference: parent 200, anchors 0.5 apart and
    // size 150 give 50. An axis other than 0 counts as y.
    const Vector2 parentSize = ParentSize();
    if (axis == 0)
        m_sizeDelta.x = size - parentSize.x * (m_anchorMax.x - m_anchorMin.x);
    else
        m_sizeDelta.y = size - parentSize.y * (m_anchorMax.y - m_anchorMin.y);
    Reapply();
}

void RectLayoutTransform::GetLocalCorners(Vector3 (&corners)[4]) const
{
    const Rect rect = GetRect();
    const float right = rect.x + rect.width;
    const float top = rect.y + rect.height;
    corners[0] = {rect.x, rect.y, 0.0f};
    corners[1] = {rect.x, top, 0.0f};
    corners[2] = {right, top, 0.0f};
    corners[3] = {right, rect.y, 0.0f};
}

void RectLayoutTransform::GetWorldCorners(Vector3 (&corners)[4]) const
{
    GetLocalCorners(corners);
    for (Vector3& corner : corners)
        corner = TransformPoint(corner);
}

void RectLayoutTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    float& minAxis = vertical ? m_anchorMin.y : m_anchorMin.x;
    float& maxAxis = vertical ? m_anchorMax.y : m_anchorMax.x;
    minAxis = anchor;
    maxAxis = anchor;
    (vertical ? m_sizeDelta.y : m_sizeDelta.x) = size;
    // With both anchors equal, the size difference is the whole size. For the right edge, inset
    // 10, size 40 and pivot 0.25 give -10 - 40 * 0.75 = -40, which puts the right side 10 inside
    // the parent's edge.
    const float pivot = vertical ? m_pivot.y : m_pivot.x;
    (vertical ? m_anchoredPosition.y : m_anchoredPosition.x) =
        fromEnd ? -inset - size * (1.0f - pivot) : inset + size * pivot;
    Reapply();
}

} // namespace Ostrel
