// Dropdown: a selectable with a list of options and the index of the chosen
// one; choosing another index (clamped to the list) raises the
// value-changed event. Main thread only.
#pragma once

#include "platform/canvas/Selectable.h"
#include "platform/engine/PersistentEvent.h"

#include <string>
#include <vector>

namespace Ostrel::UI
{

class Dropdown : public Selectable
{
public:
    using DropdownEvent = Events::PersistentEvent<int>;

    struct OptionData
    {
        std::string text;
    };

    Dropdown() = default;

    const std::vector<OptionData>& Options() const { return m_options; }
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    int Value() const { return m_value; }
    // Ignored when the index is the chosen one or there are no options.
    void SetValue(int value) { Set(value, true); }
    void SetValueWithoutNotify(int value) { Set(value, false); }
    DropdownEvent& OnValueChanged() { return m_onValueChanged; }

private:
    void Set(int value, bool notify);

    std::vector<OptionData> m_options;
    int m_value = 0;
    DropdownEvent m_onValueChanged;
};

} // namespace Ostrel::UI
