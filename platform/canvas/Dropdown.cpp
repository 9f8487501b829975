// Dropdowns: the options and the chosen index.
#include "platform/canvas/Dropdown.h"

#include <algorithm>

namespace Ostrel::UI
{

// Appends and clears options while holding the chosen index in step with them; clearing resets it
// to 0 without an event.
void Dropdown::AddOptions(const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        m_options.push_back({text});
}

void Dropdown::ClearOptions()
{
    m_options.clear();
    m_value = 0;
}

void Dropdown::Set(int value, bool notify)
{
    if (value == m_value || m_options.empty())
        return;
    // With three options, 7 becomes 2 and -1 becomes 0.
    m_value = std::clamp(value, 0, static_cast<int>(m_options.size()) - 1);
    if (notify)
        m_onValueChanged.Invoke(m_value);
}

} // namespace Ostrel::UI
