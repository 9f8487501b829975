// The cool-down button and its description.
#include "ui/CooldownButton.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "ui/EventHandlerFromLua.h"
#include "util/KTOstrelHelper.h"

using Ostrel::UI::Slider;

// Runs a button's cool-down as a flag plus a routine that fills the bar. Press raises the click
// event and calls StartBtnCooldown, which sets the flag, shows the disabled state and starts
// BarRoutine; the routine clears the flag when the time is up. The slider is looked up again
// whenever its handle is empty, and enabling or disabling the component resets the cool-down.
Slider* CooldownButton::CooldownSlider()
{
    if (m_CooldownSlider.Get() == nullptr)
        m_CooldownSlider =
            KTOstrelHelper::FindChildComponent<Slider>(*GetSceneObject(), "Disabled/ProgressBar_CD");
    return m_CooldownSlider.Get();
}

void CooldownButton::SetIsInCooldown(bool value)
{
    if (value == m_IsInCooldown)
        return;
    m_IsInCooldown = value;
    if (value)
        DoStateTransition(SelectionState::Disabled, true);
    else
        RestoreVisualState();
}

void CooldownButton::SetEnableCooldown(bool value)
{
    // Must come before the flag is cleared, because StartBtnCooldown returns at once when
    // cool-downs are disabled.
    if (!value)
        StartBtnCooldown(false);
    m_EnableCooldown = value;
}

void CooldownButton::StartBtnCooldown(bool bStart)
{
    if (!m_EnableCooldown || bStart == m_IsInCooldown)
        return;
    m_IsInCooldown = bStart;
    if (bStart)
        DoStateTransition(SelectionState::Disabled, true);
    else
        RestoreVisualState();
    Slider* slider = CooldownSlider();
    if (slider == nullptr)
        return;
    // An earlier routine may still be in its closing wait after its cool-down has ended. Left
    // running, it would reset the bar in the middle of the new one.
    StopRoutine(m_barRoutine);
    if (bStart)
        m_barRoutine = StartRoutine(BarRoutine());
    else
        slider->SetValue(slider->MinValue());
}

Ostrel::Routine CooldownButton::BarRoutine()
{
    // A time of zero counts as one second, which keeps the division below defined.
    const float t = m_CooldownTime == 0.0f ? 1.0f : m_CooldownTime;
    float elapsed = 0.0f;
    while (elapsed < t)
    {
        elapsed += Ostrel::Time::UnscaledDeltaTime();
        // Fetched again each frame, as the slider may be destroyed while the routine is suspended.
        // The cool-down then still runs to its end.
        if (Slider* slider = m_CooldownSlider.Get())
            slider->SetValue(slider->MinValue() + elapsed / t * slider->MaxValue());
        // No yield after the last step, so the cool-down ends in the same frame in which the bar
        // is full.
        if (elapsed < t)
            co_yield Ostrel::NextFrame{};
    }
    // Cleared before the state is restored, since IsInteractable reads it and would keep the
    // button disabled. The full bar then stays for 0.2 seconds.
    m_IsInCooldown = false;
    RestoreVisualState();
    co_yield Ostrel::WaitSeconds{0.2f};
    if (Slider* slider = m_CooldownSlider.Get())
        slider->SetValue(slider->MinValue());
}

void CooldownButton::RestoreVisualState()
{
    if (IsActive() && !IsInteractable())
        DoStateTransition(SelectionState::Disabled, true);
    else
        DoStateTransition(CurrentSelectionState(), true);
}

void CooldownButton::Press()
{
    // The base class test ignores the cool-down, so a press during one still raises the event,
    // with true. The start that follows then changes nothing and does not restart the time.
    if (!Selectable::IsInteractable())
        return;
    m_OnClick.Invoke(m_IsInCooldown);
    StartBtnCooldown(true);
}

void CooldownButton::OnPointerClick(Ostrel::Events::PointerEventData& eventData)
{
    if (eventData.Button() == Ostrel::Events::InputButton::Left)
        Press();
}

void CooldownButton::OnSubmit(Ostrel::Events::BaseEventData& /*eventData*/)
{
    Press();
}

bool CooldownButton::OnMessage(const std::string& method)
{
    if (method != "Press")
        return false;
    Press();
    return true;
}

void CooldownButton::OnEnable()
{
    Selectable::OnEnable();
    Slider* slider = CooldownSlider();
    // Cleared directly rather than through StartBtnCooldown, which does nothing while cool-downs
    // are disabled, although SetIsInCooldown can set the flag even then.
    m_IsInCooldown = false;
    if (slider != nullptr)
        slider->SetValue(slider->MinValue());
}

void CooldownButton::OnDisable(Ostrel::DisableReason reason)
{
    Selectable::OnDisable(reason);
    StartBtnCooldown(false);
}

namespace
{

Ostrel::Events::PersistentEventBase* CooldownOnClick(CooldownButton& button)
{
    return &button.onClick();
}
bool CooldownIsInteractable(CooldownButton& button)
{
    return button.IsInteractable();
}

} // namespace

KT_BIND_CLASS(
    CooldownButton, Ostrel::UI::Selectable, "Ostrel.UI.CooldownButton", true,
    LuaBind::Property<&CooldownButton::CooldownTime, &CooldownButton::SetCooldownTime>("CooldownTime"),
    LuaBind::Property<&CooldownButton::IsInCooldown, &CooldownButton::SetIsInCooldown>("IsInCooldown"),
    LuaBind::Property<&CooldownButton::EnableCooldown, &CooldownButton::SetEnableCooldown>("EnableCooldown"),
    LuaBind::Property<&CooldownOnClick, nullptr>("onClick"),
    LuaBind::Property<&CooldownButton::CooldownSlider, &CooldownButton::SetCooldownSlider>("CooldownSlider"),
    LuaBind::Method<&CooldownButton::StartBtnCooldown>("StartBtnCooldown"),
    LuaBind::Extension<&CooldownIsInteractable>("IsInteractable"),
    LuaBind::Extension<&EventHandlerFromLua<&CooldownButton::OnPointerClick>::Call>("OnPointerClick"),
    LuaBind::Extension<&EventHandlerFromLua<&CooldownButton::OnSubmit>::Call>("OnSubmit"));
