// The rectangle of a layout rectangle and its corners.
#include "platform/engine/RectLayoutTransform.h"

namespace Ostrel
{

Rect RectLayoutTransform::GetRect() const
{
    Vector2 parentSize;
    if (const auto* parent = dynamic_cast<const RectLayoutTransform*>(Parent()))
    {
        const Rect rect = parent->GetRect();
        parentSize = {rect.width, rect.height};
    }
    const Vector2 size = Vector2::Scale(parentSize, m_anchorMax - m_anchorMin) + m_sizeDelta;
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

void RectLayoutTransform::SetSizeWithCurrentAnchors(int axis, float size)
{
    Vector2 parentSize;
    if (const auto* parent = dynamic_cast<const RectLayoutTransform*>(Parent()))
    {
        const Rect rect = parent->GetRect();
        parentSize = {rect.width, rect.height};
    }
    if (axis == 0)
        m_sizeDelta.x = size - parentSize.x * (m_anchorMax.x - m_anchorMin.x);
    else
        m_sizeDelta.y = size - parentSize.y * (m_anchorMax.y - m_anchorMin.y);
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
    const float pivot = vertical ? m_pivot.y : m_pivot.x;
    (vertical ? m_anchoredPosition.y : m_anchoredPosition.x) =
        fromEnd ? -inset - size * (1.0f - pivot) : inset + size * pivot;
}

} // namespace Ostrel
