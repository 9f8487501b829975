// Input state: held keys, this frame's transitions, touches, wheel and
// readings, and the injected events waiting for the next frame.
#include "platform/engine/Input.h"

#include <set>
#include <stdexcept>
#include <string>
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
    std::vector<Touch> touches;
    std::vector<Touch> pendingTouches;
    Vector3 mousePosition;
    Vector3 pendingMousePosition;
    Vector2 scrollDelta;
    Vector2 pendingScrollDelta;
};

InputState& State()
{
    static InputState s_state;
    return s_state;
}

KeyCode MouseKey(int button)
{
    const int first = static_cast<int>(KeyCode::Mouse0);
    if (button < 0 || button > static_cast<int>(KeyCode::Mouse6) - first)
    {
        throw std::invalid_argument("Invalid mouse button: " + std::to_string(button));
    }
    return static_cast<KeyCode>(first + button);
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

bool Input::GetMouseButton(int button)
{
    return GetKey(MouseKey(button));
}
bool Input::GetMouseButtonDown(int button)
{
    return GetKeyDown(MouseKey(button));
}
bool Input::GetMouseButtonUp(int button)
{
    return GetKeyUp(MouseKey(button));
}
void Input::PressMouseButton(int button)
{
    PressKey(MouseKey(button));
}
void Input::ReleaseMouseButton(int button)
{
    ReleaseKey(MouseKey(button));
}

Vector3 Input::MousePosition()
{
    return State().mousePosition;
}
void Input::SetMousePosition(const Vector3& position)
{
    State().pendingMousePosition = position;
}
Vector2 Input::MouseScrollDelta()
{
    return State().scrollDelta;
}
void Input::SetMouseScrollDelta(const Vector2& delta)
{
    State().pendingScrollDelta = delta;
}

int Input::TouchCount()
{
    return static_cast<int>(State().touches.size());
}

const Touch& Input::GetTouch(int index)
{
    const std::vector<Touch>& touches = State().touches;
    if (index < 0 || index >= static_cast<int>(touches.size()))
    {
        throw std::out_of_range("Touch index " + std::to_string(index) + " out of bounds");
    }
    return touches[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::Touches()
{
    return State().touches;
}

void Input::AddTouch(const Touch& touch)
{
    State().pendingTouches.push_back(touch);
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
    input.touches = std::move(input.pendingTouches);
    input.pendingTouches.clear();
    input.mousePosition = input.pendingMousePosition;
    input.scrollDelta = input.pendingScrollDelta;
    input.pendingScrollDelta = Vector2{};
}

} // namespace Ostrel
