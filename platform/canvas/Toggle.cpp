// Toggles and toggle groups.
#include "platform/canvas/Toggle.h"

#include <algorithm>

namespace Ostrel::UI
{

Toggle::ToggleClickedEvent& Toggle::OnClick()
{
    if (m_onClick == nullptr)
        m_onClick = std::make_unique<ToggleClickedEvent>();
    return *m_onClick;
}

void Toggle::OnPointerClick(Events::PointerEventData& eventData)
{
    // Clicks of other buttons are ignored, while a submit toggles without such a test.
    if (eventData.Button() == Events::InputButton::Left)
        InternalToggle();
}

void Toggle::OnSubmit(Events::BaseEventData& /*eventData*/)
{
    InternalToggle();
}

void Toggle::InternalToggle()
{
    // The handle reads as null once the toggle is destroyed, so the test after the click event
    // stops before it touches a member.
    const Handle<Toggle> self(this);
    if (IsActive() && IsInteractable())
        OnClick().Invoke();
    // A click listener may have destroyed the toggle or made it inactive or
    // uninteractable.
    if (self.Get() != nullptr && IsActive() && IsInteractable())
        SetIsOn(!m_isOn);
}

void Toggle::Set(bool value, bool sendCallback)
{
    if (m_isOn == value)
        return;
    // Stored before the group is asked, so AnyTogglesOn already counts the new value. When the
    // others are then switched off, they find this one on and stay off.
    m_isOn = value;
    ToggleGroup* group = m_group.Get();
    if (group != nullptr && group->IsActive() && IsActive())
    {
        // Switching off the last toggle that is on in a strict group lands here with m_isOn false,
        // and it is set back to true. The event below then reports true.
        if (m_isOn || (!group->AnyTogglesOn() && !group->AllowSwitchOff()))
        {
            m_isOn = true;
            group->NotifyToggleOn(*this, sendCallback);
        }
    }
    if (sendCallback)
        m_onValueChanged.Invoke(m_isOn);
}

// With setMemberValue false just the registration changes and m_group stays. OnDisable uses this
// to leave the group's list and OnEnable to join the same group again.
void Toggle::SetToggleGroup(ToggleGroup* group, bool setMemberValue)
{
    if (ToggleGroup* old = m_group.Get())
        old->UnregisterToggle(*this);
    if (setMemberValue)
        m_group = group;
    if (group != nullptr && IsActive())
    {
        group->RegisterToggle(*this);
        // A toggle that joins while on switches the group's other toggles off.
        if (m_isOn)
            group->NotifyToggleOn(*this);
    }
}

void Toggle::OnEnable()
{
    SetToggleGroup(m_group.Get(), false);
}

void Toggle::OnDisable(DisableReason /*reason*/)
{
    SetToggleGroup(nullptr, false);
}

void ToggleGroup::RegisterToggle(Toggle& toggle)
{
    // Registering twice has no effect, so the list holds a toggle once.
    if (std::none_of(m_toggles.begin(), m_toggles.end(),
                     [&](const Handle<Toggle>& t) { return t.Get() == &toggle; }))
        m_toggles.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle)
{
    std::erase_if(m_toggles,
                  [&](const Handle<Toggle>& t) { return t.Get() == nullptr || t.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback)
{
    // Switching a toggle off can run listeners that change the group's list, so the loop works on
    // a copy and checks the handles as it goes.
    const std::vector<Handle<Toggle>> toggles = m_toggles;
    for (const Handle<Toggle>& held : toggles)
    {
        Toggle* other = held.Get();
        if (other == nullptr || other == &toggle)
            continue;
        if (sendCallback)
            other->SetIsOn(false);
        else
            other->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const
{
    return std::any_of(m_toggles.begin(), m_toggles.end(),
                       [](const Handle<Toggle>& t) { return t.Get() != nullptr && t->IsOn(); });
}

// Returns the toggles whose value is on, in order of registration. The pointers are plain ones, so
// do not keep them beyond the toggles' lives.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const
{
    std::vector<Toggle*> on;
    for (const Handle<Toggle>& held : m_toggles)
    {
        if (Toggle* t = held.Get(); t != nullptr && t->IsOn())
            on.push_back(t);
    }
    return on;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback)
{
    const bool oldAllowSwitchOff = m_allowSwitchOff;
    // Without this, Set would turn the last toggle back on. The old setting returns once the loop
    // is done.
    m_allowSwitchOff = true;
    const std::vector<Handle<Toggle>> toggles = m_toggles;
    for (const Handle<Toggle>& held : toggles)
    {
        if (Toggle* t = held.Get())
        {
            if (sendCallback)
                t->SetIsOn(false);
            else
                t->SetIsOnWithoutNotify(false);
        }
    }
    m_allowSwitchOff = oldAllowSwitchOff;
}

void ToggleGroup::EnsureValidState()
{
    if (m_allowSwitchOff || AnyTogglesOn())
        return;
    for (const Handle<Toggle>& held : m_toggles)
    {
        if (Toggle* first = held.Get())
        {
            first->SetIsOn(true);
            NotifyToggleOn(*first);
            // Leaving at once also matters because listeners run by SetIsOn may have changed
            // m_toggles under the loop.
            return;
        }
    }
}

} // namespace Ostrel::UI
