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

} // namespace Ostrel
