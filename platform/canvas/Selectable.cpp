// Selectables, buttons and sliders.
#include "platform/canvas/Selectable.h"

#include "platform/canvas/EventSystem.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::UI
{

void Selectable::Select()
{
    Events::EventSystem* system = Events::EventSystem::Current();
    // While the event system is in the middle of a selection change the request is dropped, not
    // queued.
    if (system != nullptr && !system->AlreadySelecting())
        system->SetSelectedGameObject(GetSceneObject());
}

Selectable::SelectionState Selectable::CurrentSelectionState() const
{
    // The order of the tests is the priority: a held press hides selection, and selection hides
    // the pointer being inside. Being disabled hides all three, but their flags are kept and show
    // again once it is interactable.
    if (!IsInteractable())
        return SelectionState::Disabled;
    if (m_pointerDown)
        return SelectionState::Pressed;
    if (m_hasSelection)
        return SelectionState::Selected;
    if (m_pointerInside)
        return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::DoStateTransition(SelectionState state, bool instant)
{
    // The state is only recorded for VisualState to report; the pointer and selection flags are
    // not touched.
    m_visualState = state;
    m_visualStateInstant = instant;
}

void Selectable::OnPointerDown(Events::PointerEventData& eventData)
{
    if (eventData.Button() != Events::InputButton::Left)
        return;
    Events::EventSystem* system = Events::EventSystem::Current();
    // Selection itself is not stored here; m_hasSelection changes only through OnSelect and
    // OnDeselect.
    if (IsInteractable() && m_navigable && system != nullptr)
        system->SetSelectedGameObject(GetSceneObject(), eventData);
    // Set even when the element is not interactable or could not be selected, so the flag follows
    // the button itself; CurrentSelectionState still answers Disabled first.
    m_pointerDown = true;
}

void Selectable::OnPointerUp(Events::PointerEventData& eventData)
{
    if (eventData.Button() == Events::InputButton::Left)
        m_pointerDown = false;
}

void Selectable::OnPointerEnter(Events::PointerEventData& /*eventData*/)
{
    m_pointerInside = true;
}

void Selectable::OnPointerExit(Events::PointerEventData& /*eventData*/)
{
    m_pointerInside = false;
}

void Selectable::OnSelect(Events::BaseEventData& /*eventData*/)
{
    m_hasSelection = true;
}

void Selectable::OnDeselect(Events::BaseEventData& /*eventData*/)
{
    m_hasSelection = false;
}

void Button::Press()
{
    // Clicks, submits and scripts all come through here, so this one test covers every way to
    // raise the event.
    if (IsInteractable())
        m_onClick.Invoke();
}

void Button::OnPointerClick(Events::PointerEventData& eventData)
{
    if (eventData.Button() == Events::InputButton::Left)
        Press();
}

void Button::OnSubmit(Events::BaseEventData& /*eventData*/)
{
    Press();
}

void Slider::SetMinValue(float value)
{
    m_minValue = value;
    // The stored value is put through the new range, which can move it and raise the event: at
    // 0.8, lowering the maximum to 0.5 gives 0.5.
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
    // An empty range would divide by zero, so it reads as 0.
    if (m_maxValue == m_minValue)
        return 0.0f;
    // The formula also holds for a reversed range: with minimum 10, maximum 0 and value 2.5, -7.5
    // / -10 gives 0.75.
    return std::clamp((m_value - m_minValue) / (m_maxValue - m_minValue), 0.0f, 1.0f);
}

void Slider::Set(float value, bool notify)
{
    // The bounds are sorted because std::clamp is undefined when the lower one exceeds the upper,
    // as in a reversed range or between setting the minimum and the maximum.
    float clamped = std::clamp(value, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    if (m_wholeNumbers)
        clamped = std::round(clamped);
    // Compared after clamping and rounding, so a request that lands on the current value raises
    // nothing.
    if (clamped == m_value)
        return;
    m_value = clamped;
    if (notify)
        m_onValueChanged.Invoke(m_value);
}

} // namespace Ostrel::UI
