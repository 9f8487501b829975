// The rectangle of a layout rectangle.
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
