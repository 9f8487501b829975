// The facade's touch list, the mouse-controlled touch and the key tables.
#include "ui/InputEx.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/KeyNames.h"
#include "util/StopGameCleaner.h"

#include <stdexcept>
#include <utility>

namespace
{

[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&InputEx::ClearStaticState);

// Adds every (name, code) of the code-to-name table; a name given twice is
// an error.
std::map<std::string, int, std::less<>> GenerateInversedMap(const std::map<int, std::string>& byCode)
{
    std::map<std::string, int, std::less<>> byName;
    for (const auto& [code, name] : byCode)
    {
        if (!byName.emplace(name, code).second)
        {
            throw std::logic_error("Duplicate key name: " + name);
        }
    }
    return byName;
}

} // namespace

int InputEx::TouchCount()
{
    return Ostrel::Input::TouchCount() + (m_simuTouches ? static_cast<int>(m_simuTouches->size()) : 0);
}

int InputEx::TouchCountWithOutSimu()
{
    return Ostrel::Input::TouchCount();
}

TouchEx InputEx::GetTouch(int index)
{
    if (index < 0 || index >= TouchCount())
    {
        throw std::out_of_range("Index was out of range: " + std::to_string(index));
    }
    const int engineCount = Ostrel::Input::TouchCount();
    if (index < engineCount)
    {
        return TouchEx(Ostrel::Input::GetTouch(index));
    }
    SimuTouch simulated = (*m_simuTouches)[static_cast<size_t>(index - engineCount)];
    simulated.fingerId = -1000 - index;
    return TouchEx(simulated);
}

std::vector<TouchEx> InputEx::Touches()
{
    std::vector<TouchEx> touches;
    const int count = TouchCount();
    touches.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        touches.push_back(GetTouch(i));
    }
    return touches;
}

void InputEx::SetSimuTouches(std::optional<std::vector<SimuTouch>> touches)
{
    m_simuTouches = std::move(touches);
}

void InputEx::SetMouseControlledTouch(const TouchEx& touch)
{
    m_mouseControlledTouchFingerId = touch.FingerId();
    m_mouseControlledTouchHasMoved = false;
    m_mouseControlledTouchBeginPos = touch.Position();
}

int InputEx::TryGetKeyCode(std::string_view name)
{
    const auto& byName = OstrelKeyName2KeyCodeMap();
    const auto found = byName.find(name);
    if (found == byName.end())
    {
        Ostrel::EngineLog::LogError("Invalid key name: " + std::string(name));
        return 0;
    }
    return found->second;
}

const std::map<int, std::string>& InputEx::OstrelKeyCode2KeyNameMap()
{
    static const std::map<int, std::string> s_byCode = []
    {
        std::map<int, std::string> byCode;
        for (const Ostrel::KeyName& key : Ostrel::KeyNames::All())
        {
            if (key.code < Ostrel::KeyCode::Mouse0)
            {
                byCode.emplace(static_cast<int>(key.code), std::string(key.name));
            }
        }
        return byCode;
    }();
    return s_byCode;
}

const std::map<std::string, int, std::less<>>& InputEx::OstrelKeyName2KeyCodeMap()
{
    static const std::map<std::string, int, std::less<>> s_byName =
        GenerateInversedMap(OstrelKeyCode2KeyNameMap());
    return s_byName;
}

void InputEx::ClearStaticState()
{
    m_simuTouches.reset();
    m_mouseControlledTouchFingerId = -1;
    m_mouseControlledTouchBeginPos = {};
    m_mouseControlledTouchHasMoved = false;
}
