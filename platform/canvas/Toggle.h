// Toggle: a selectable with an on/off value, its value-changed event and a
// click event raised by every left click or submit while it is active and
// interactable, before the value flips, whether or not the value changes
// (a toggle that is on in a group that forbids all off stays on).
// ToggleGroup: toggles of one group are at most one on; unless the group
// allows switching all off, the last one on stays on. Main thread only.
#pragma once

#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"

#include <memory>
#include <vector>

namespace Ostrel::UI
{

class ToggleGroup;

class Toggle : public Selectable, public Events::IPointerClickHandler, public Events::ISubmitHandler
{
public:
    using ToggleEvent = Events::PersistentEvent<bool>;
    using ToggleClickedEvent = Events::PersistentEvent<>;

    Toggle() = default;

    bool IsOn() const { return m_isOn; }
    // Raises the value-changed event when the value is set (in a group,
    // also when the group keeps it on).
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    ToggleGroup* Group() const { return m_group.Get(); }
    void SetGroup(ToggleGroup* group) { SetToggleGroup(group, true); }
    ToggleEvent& OnValueChanged() { return m_onValueChanged; }
    // Made on first read.
    ToggleClickedEvent& OnClick();

    void OnPointerClick(Events::PointerEventData& eventData) override;
    void OnSubmit(Events::BaseEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;

private:
    friend class ToggleGroup;

    void Set(bool value, bool sendCallback);
    void SetToggleGroup(ToggleGroup* group, bool setMemberValue);
    // The click step, then the value step.
    void InternalToggle();

    bool m_isOn = false;
    Handle<ToggleGroup> m_group;
    ToggleEvent m_onValueChanged;
    std::unique_ptr<ToggleClickedEvent> m_onClick;
};

class ToggleGroup : public Events::UIBehaviour
{
public:
    ToggleGroup() = default;

    bool AllowSwitchOff() const { return m_allowSwitchOff; }
    void SetAllowSwitchOff(bool allow) { m_allowSwitchOff = allow; }

    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // Switches every other toggle of the group off.
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);

protected:
    // Unless switching all off is allowed, the first toggle comes on when
    // none is.
    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }

private:
    void EnsureValidState();

    std::vector<Handle<Toggle>> m_toggles;
    bool m_allowSwitchOff = false;
};

} // namespace Ostrel::UI
