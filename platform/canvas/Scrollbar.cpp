// Scrollbars: the stepped value and its event.
#include "platform/canvas/Scrollbar.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::UI
{

void Scrollbar::SetSize(float size)
{
    m_size = std::clamp(size, 0.0f, 1.0f);
}

void Scrollbar::SetNumberOfSteps(int steps)
{
    m_numberOfSteps = std::clamp(steps, 0, 11);
    // The current value is rounded to the new steps, which raises the event if that moves it.
    Set(m_value, true);
}

void Scrollbar::Set(float value, bool notify)
{
    float clamped = std::clamp(value, 0.0f, 1.0f);
    if (m_numberOfSteps > 1)
    {
        const float steps = static_cast<float>(m_numberOfSteps - 1);
        // N steps leave N - 1 gaps: with 5 steps, 0.6 * 4 = 2.4 rounds to 2 and gives 0.5.
        clamped = std::round(clamped * steps) / steps;
    }
    // An unchanged value ends here, which also stops a scroll view and its bar from calling each
    // other endlessly once they agree.
    if (clamped == m_value)
        return;
    m_value = clamped;
    if (notify)
        m_onValueChanged.Invoke(m_value);
}

} // namespace Ostrel::UI
