// Key state: held keys, this frame's transitions and the injected events
// waiting for the next frame.
#include "platform/engine/Input.h"

#include <set>
#include <utility>
#include <vector>

namespace Ostrel
{

namespace
{

struct InputState
{
    std::set<KeyCode> held;
    std::set<KeyCode> down;
    std::set<KeyCode> up;
    // (key, pressed) in injection order.
    std::vector<std::pair<KeyCode, bool>> pending;
    std::vector<AccelerationEvent> accelerations;
    std::vector<AccelerationEvent> pendingAccelerations;
};

InputState& State()
{
    static InputState s_state;
    return s_state;
}

} // namespace

bool Input::GetKey(KeyCode key)
{
    return State().held.contains(key);
}
bool Input::GetKeyDown(KeyCode key)
{
    return State().down.contains(key);
}
bool Input::GetKeyUp(KeyCode key)
{
    return State().up.contains(key);
}

void Input::PressKey(KeyCode key)
{
    State().pending.emplace_back(key, true);
}
void Input::ReleaseKey(KeyCode key)
{
    State().pending.emplace_back(key, false);
}

const std::vector<AccelerationEvent>& Input::AccelerationEvents()
{
    return State().accelerations;
}

void Input::AddAccelerationEvent(const AccelerationEvent& event)
{
    State().pendingAccelerations.push_back(event);
}

void Input::Reset()
{
    State() = InputState{};
}

void Input::BeginFrame()
{
    InputState& input = State();
    input.down.clear();
    input.up.clear();
    for (const auto& [key, pressed] : input.pending)
    {
        if (pressed && input.held.insert(key).second)
        {
            input.down.insert(key);
        }
        else if (!pressed && input.held.erase(key) > 0)
        {
            input.up.insert(key);
        }
    }
    input.pending.clear();
    input.accelerations = std::move(input.pendingAccelerations);
    input.pendingAccelerations.clear();
}

} // namespace Ostrel
