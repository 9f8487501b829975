// Scrollbar: a selectable with a value from 0 to 1 (rounded to its steps
// when it has more than one), the handle's size, and the value-changed
// event, raised when the value changes. Main thread only.
#pragma once

#include "platform/canvas/Selectable.h"
#include "platform/engine/PersistentEvent.h"

namespace Ostrel::UI
{

class Scrollbar : public Selectable
{
public:
    using ScrollEvent = Events::PersistentEvent<float>;

    Scrollbar() = default;

    float Value() const { return m_value; }
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    // 0 to 1.
    float Size() const { return m_size; }
    void SetSize(float size);
    // 0 or 1: any value; more: that many evenly spaced values.
    int NumberOfSteps() const { return m_numberOfSteps; }
    void SetNumberOfSteps(int steps);
    ScrollEvent& OnValueChanged() { return m_onValueChanged; }

private:
    void Set(float value, bool notify);

    float m_value = 0.0f;
    float m_size = 0.2f;
    int m_numberOfSteps = 0;
    ScrollEvent m_onValueChanged;
};

} // namespace Ostrel::UI
