// InputField: a selectable that edits a text. Setting the text raises the
// value-changed event when it changes; selecting the field (or a left click
// on it) focuses it, and losing the focus (deselection, or
// DeactivateInputField) raises the end-of-edit event with the text. The
// stand-in types nothing itself: tests and scripts set the text. Main
// thread only.
#pragma once

#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/PersistentEvent.h"

#include <string>

namespace Ostrel::UI
{

class InputField : public Selectable, public Events::IPointerClickHandler, public Events::ISubmitHandler
{
public:
    using OnChangeEvent = Events::PersistentEvent<std::string>;
    using SubmitEvent = Events::PersistentEvent<std::string>;

    InputField() = default;

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { Set(text, true); }
    void SetTextWithoutNotify(const std::string& text) { Set(text, false); }
    bool IsFocused() const { return m_focused; }
    OnChangeEvent& OnValueChanged() { return m_onValueChanged; }
    SubmitEvent& OnEndEdit() { return m_onEndEdit; }

    // Focuses the field while it is active and interactable.
    void ActivateInputField();
    // Ends a focused edit: raises the end-of-edit event.
    void DeactivateInputField();

    void OnSelect(Events::BaseEventData& eventData) override;
    void OnDeselect(Events::BaseEventData& eventData) override;
    void OnPointerClick(Events::PointerEventData& eventData) override;
    // Focuses an unfocused field and ends a focused edit.
    void OnSubmit(Events::BaseEventData& eventData) override;

protected:
    void OnDisable(DisableReason reason) override;

private:
    void Set(const std::string& text, bool notify);

    std::string m_text;
    bool m_focused = false;
    OnChangeEvent m_onValueChanged;
    SubmitEvent m_onEndEdit;
};

} // namespace Ostrel::UI
