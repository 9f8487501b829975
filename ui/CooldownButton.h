// CooldownButton: a button that starts a cool-down when pressed. While
// cooling down it shows the disabled state and a bar (the child slider
// "Disabled/ProgressBar_CD" unless one is set) fills over the cool-down
// time; the click event tells whether the press fell in a cool-down. Without
// a slider the cool-down has no bar and ends only when told. Main thread
// only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

class CooldownButton : public Ostrel::UI::Selectable,
                       public Ostrel::Events::IPointerClickHandler,
                       public Ostrel::Events::ISubmitHandler
{
public:
    using ButtonClickedEvent = CustomOstrelEvent<bool>;

    CooldownButton() = default;

    ButtonClickedEvent& onClick() { return m_OnClick; }
    float CooldownTime() const { return m_CooldownTime; }
    void SetCooldownTime(float seconds) { m_CooldownTime = seconds; }
    bool IsInCooldown() const { return m_IsInCooldown; }
    // true shows the disabled state, false restores the state (the bar is
    // not touched).
    void SetIsInCooldown(bool value);
    bool EnableCooldown() const { return m_EnableCooldown; }
    // Disabling stops a running cool-down first.
    void SetEnableCooldown(bool value);
    // The slider, found on first use.
    Ostrel::UI::Slider* CooldownSlider();
    void SetCooldownSlider(Ostrel::UI::Slider* slider) { m_CooldownSlider = slider; }

    void StartBtnCooldown(bool bStart);
    // The selectable's own test and not cooling down.
    bool IsInteractable() const { return Selectable::IsInteractable() && !m_IsInCooldown; }
    // Raises onClick(IsInCooldown) and starts the cool-down, while active
    // and interactable as a selectable.
    void Press();

    void OnPointerClick(Ostrel::Events::PointerEventData& eventData) override;
    void OnSubmit(Ostrel::Events::BaseEventData& eventData) override;
    bool OnMessage(const std::string& method) override;

protected:
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;

private:
    Ostrel::Routine BarRoutine();
    void RestoreVisualState();

    ButtonClickedEvent m_OnClick;
    float m_CooldownTime = 1.0f;
    bool m_IsInCooldown = false;
    bool m_EnableCooldown = true;
    Ostrel::Handle<Ostrel::UI::Slider> m_CooldownSlider;
    Ostrel::RoutineHandle m_barRoutine;
};

KT_HOST_TYPE(CooldownButton);
