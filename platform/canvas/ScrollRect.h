// ScrollRect: a scroll view's position as a normalised point (0 to 1 on
// each axis, 0 at the left and bottom) and its value-changed event, raised
// when the position changes. The stand-in moves no content: scripts and
// tests set the position. Main thread only.
#pragma once

#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/PersistentEvent.h"
#include "platform/engine/Vector2.h"

namespace Ostrel::UI
{

class ScrollRect : public Events::UIBehaviour
{
public:
    using ScrollRectEvent = Events::PersistentEvent<Vector2>;

    ScrollRect() = default;

    bool Horizontal() const { return m_horizontal; }
    void SetHorizontal(bool value) { m_horizontal = value; }
    bool Vertical() const { return m_vertical; }
    void SetVertical(bool value) { m_vertical = value; }
    const Vector2& NormalizedPosition() const { return m_normalizedPosition; }
    void SetNormalizedPosition(const Vector2& position);
    float HorizontalNormalizedPosition() const { return m_normalizedPosition.x; }
    void SetHorizontalNormalizedPosition(float value)
    {
        SetNormalizedPosition({value, m_normalizedPosition.y});
    }
    float VerticalNormalizedPosition() const { return m_normalizedPosition.y; }
    void SetVerticalNormalizedPosition(float value)
    {
        SetNormalizedPosition({m_normalizedPosition.x, value});
    }
    ScrollRectEvent& OnValueChanged() { return m_onValueChanged; }

private:
    bool m_horizontal = true;
    bool m_vertical = true;
    Vector2 m_normalizedPosition{0.0f, 1.0f};
    ScrollRectEvent m_onValueChanged;
};

} // namespace Ostrel::UI
