// Buttons and sliders.
#include "platform/canvas/Selectable.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::UI
{

void Button::Press()
{
    if (IsInteractable())
        m_onClick.Invoke();
}

void Button::OnPointerClick(Events::PointerEventData& /*eventData*/)
{
    Press();
}

void Slider::SetMinValue(float value)
{
    m_minValue = value;
    Set(m_value, true);
}

void Slider::SetMaxValue(float value)
{
    m_maxValue = value;
    Set(m_value, true);
}

void Slider::SetWholeNumbers(bool value)
{
    m_wholeNumbers = value;
    Set(m_value, true);
}

float Slider::NormalizedValue() const
{
    if (m_maxValue == m_minValue)
        return 0.0f;
    return std::clamp((m_value - m_minValue) / (m_maxValue - m_minValue), 0.0f, 1.0f);
}

void Slider::Set(float value, bool notify)
{
    float clamped = std::clamp(value, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    if (m_wholeNumbers)
        clamped = std::round(clamped);
    if (clamped == m_value)
        return;
    m_value = clamped;
    if (notify)
        m_onValueChanged.Invoke(m_value);
}

} // namespace Ostrel::UI
