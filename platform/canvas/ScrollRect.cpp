// Scroll views: the normalised position and its event.
#include "platform/canvas/ScrollRect.h"

#include <algorithm>

namespace Ostrel::UI
{

void ScrollRect::SetNormalizedPosition(const Vector2& position)
{
    const Vector2 clamped{std::clamp(position.x, 0.0f, 1.0f), std::clamp(position.y, 0.0f, 1.0f)};
    if (clamped.x == m_normalizedPosition.x && clamped.y == m_normalizedPosition.y)
        return;
    m_normalizedPosition = clamped;
    m_onValueChanged.Invoke(m_normalizedPosition);
}

} // namespace Ostrel::UI
