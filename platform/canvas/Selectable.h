// The interactive UI elements: Selectable (the interactable switch, the
// pointer and selection state: a left press selects it when it is
// interactable and navigable; and the visual state it last showed, which a
// transition may show at once), Button (its click event, raised by a left
// click, a submit or Press while it is active and interactable) and Slider
// (a value clamped to its range, whole numbers on request, and its
// value-changed event). Main thread only.
#pragma once

#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/PersistentEvent.h"

namespace Ostrel::UI
{

class Selectable : public Events::UIBehaviour,
                   public Events::IPointerDownHandler,
                   public Events::IPointerUpHandler,
                   public Events::IPointerEnterHandler,
                   public Events::IPointerExitHandler,
                   public Events::ISelectHandler,
                   public Events::IDeselectHandler
{
public:
    enum class SelectionState
    {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Selected = 3,
        Disabled = 4,
    };

    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool value) { m_interactable = value; }
    // Active and interactable.
    bool IsInteractable() const { return m_interactable && IsActive(); }
    // Whether a left press selects it (keys or pad can move to it).
    bool Navigable() const { return m_navigable; }
    void SetNavigable(bool value) { m_navigable = value; }
    // Makes it the event system's selected object.
    void Select();

    bool IsPointerInside() const { return m_pointerInside; }
    bool IsPointerDown() const { return m_pointerDown; }
    bool HasSelection() const { return m_hasSelection; }

    // Disabled when not interactable, else pressed, selected, highlighted
    // (pointer inside) or normal.
    SelectionState CurrentSelectionState() const;
    // The state last shown and whether it was shown at once.
    SelectionState VisualState() const { return m_visualState; }
    bool VisualStateInstant() const { return m_visualStateInstant; }

    void OnPointerDown(Events::PointerEventData& eventData) override;
    void OnPointerUp(Events::PointerEventData& eventData) override;
    void OnPointerEnter(Events::PointerEventData& eventData) override;
    void OnPointerExit(Events::PointerEventData& eventData) override;
    void OnSelect(Events::BaseEventData& eventData) override;
    void OnDeselect(Events::BaseEventData& eventData) override;

protected:
    Selectable() = default;
    // Shows state, at once when instant.
    void DoStateTransition(SelectionState state, bool instant);

private:
    SelectionState m_visualState = SelectionState::Normal;
    bool m_visualStateInstant = false;
    bool m_interactable = true;
    bool m_navigable = true;
    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_hasSelection = false;
};

class Button : public Selectable, public Events::IPointerClickHandler, public Events::ISubmitHandler
{
public:
    using ButtonClickedEvent = Events::PersistentEvent<>;

    Button() = default;

    ButtonClickedEvent& OnClick() { return m_onClick; }
    // Raises the click when active and interactable.
    void Press();
    void OnPointerClick(Events::PointerEventData& eventData) override;
    void OnSubmit(Events::BaseEventData& eventData) override;

private:
    ButtonClickedEvent m_onClick;
};

class Slider : public Selectable
{
public:
    using SliderEvent = Events::PersistentEvent<float>;

    Slider() = default;

    float MinValue() const { return m_minValue; }
    void SetMinValue(float value);
    float MaxValue() const { return m_maxValue; }
    void SetMaxValue(float value);
    bool WholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool value);
    float Value() const { return m_value; }
    // Clamped (and rounded with whole numbers); raises the event when the
    // value changes.
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    // The value's place in the range, 0 to 1.
    float NormalizedValue() const;
    SliderEvent& OnValueChanged() { return m_onValueChanged; }

private:
    void Set(float value, bool notify);

    float m_minValue = 0.0f;
    float m_maxValue = 1.0f;
    bool m_wholeNumbers = false;
    float m_value = 0.0f;
    SliderEvent m_onValueChanged;
};

} // namespace Ostrel::UI
