// Input fields: the text, the focus and their events.
#include "platform/canvas/InputField.h"

namespace Ostrel::UI
{

// Keeps a text and a focus flag and reports changes to both through events. Selection, a left
// click and submit gain focus through one method, which needs the field active and interactable.
// Deselection, a second submit and disabling lose it through another, which does nothing without
// focus.
void InputField::Set(const std::string& text, bool notify)
{
    if (text == m_text)
        return;
    m_text = text;
    if (notify)
        m_onValueChanged.Invoke(m_text);
}

void InputField::ActivateInputField()
{
    if (IsActive() && IsInteractable())
        m_focused = true;
}

void InputField::DeactivateInputField()
{
    if (!m_focused)
        return;
    // Cleared before the event, so a handler that deactivates the field again does not fire it
    // twice.
    m_focused = false;
    m_onEndEdit.Invoke(m_text);
}

void InputField::OnSelect(Events::BaseEventData& eventData)
{
    Selectable::OnSelect(eventData);
    ActivateInputField();
}

void InputField::OnDeselect(Events::BaseEventData& eventData)
{
    DeactivateInputField();
    Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(Events::PointerEventData& eventData)
{
    if (eventData.Button() == Events::InputButton::Left)
        ActivateInputField();
}

void InputField::OnSubmit(Events::BaseEventData& /*eventData*/)
{
    if (m_focused)
        DeactivateInputField();
    else
        ActivateInputField();
}

void InputField::OnDisable(DisableReason /*reason*/)
{
    DeactivateInputField();
}

} // namespace Ostrel::UI
