// Input state: held keys, this frame's transitions, touches, wheel,
// readings, axes and text, and the injected events waiting for the next
// frame.
#include "platform/engine/Input.h"

#include "platform/engine/KeyNames.h"
#include "platform/engine/ScreenKeyboard.h"

#include <algorithm>
#include <array>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel
{

namespace
{

// Keeps one process-wide record of input in which most values exist twice: a live copy that the
// queries read and a pending copy that the injectors write. BeginFrame turns pending into live, so
// an injected event stays invisible until it runs. Keys and named buttons both pass through
// ApplyPresses, which derives held, down and up from an ordered queue. Mouse buttons are mapped to
// key codes and share the key path, while axes and named buttons share one name table. Fields
// without a pending twin are set directly by their setter or worked out in BeginFrame.
struct InputState
{
    // Carried over from frame to frame until a release is applied, whereas down and up are rebuilt
    // by each BeginFrame.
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
    Vector3 acceleration;
    bool multiTouchEnabled = false;
    bool touchSupported = false;
    bool pendingTouchSupported = false;
    bool mousePresent = true;
    // Starts true like mousePresent: BeginFrame copies it every frame, so a false default would
    // take the mouse away on the first one.
    bool pendingMousePresent = true;
    bool compensateSensors = true;
    // Axis values and named buttons by axis index.
    std::array<float, 11> axes{};
    // Copied rather than moved at the frame start, so a value set once is published again each
    // frame and holds.
    std::array<float, 11> pendingAxes{};
    std::set<int> buttonsHeld;
    std::set<int> buttonsDown;
    std::set<int> buttonsUp;
    std::vector<std::pair<int, bool>> pendingButtons;
    std::vector<std::string> joystickNames;
    std::vector<std::string> pendingJoystickNames;
    std::string inputString;
    std::string pendingInputString;
    IMECompositionMode imeMode = IMECompositionMode::Auto;
    std::string composition;
    std::string pendingComposition;
    Vector2 compositionCursorPos;
    bool imeIsSelected = false;
    bool pendingImeIsSelected = false;
};

constexpr std::array<std::string_view, 11> kAxisNames = {
    "Horizontal", "Vertical",          "Fire1",  "Fire2", "Fire3", "Jump", "Mouse X",
    "Mouse Y",    "Mouse ScrollWheel", "Submit", "Cancel"};
// Index of "Mouse ScrollWheel" in kAxisNames, counted from 0. Reordering the names means changing
// this as well, or GetAxis would read the wheel for another axis.
constexpr size_t kScrollWheelAxis = 8;

InputState& State()
{
    // Built on the first call, so input can be used whatever the order in which other static
    // objects are initialised.
    static InputState s_state;
    return s_state;
}

KeyCode MouseKey(int button)
{
    const int first = static_cast<int>(KeyCode::Mouse0);
    // Relies on the mouse codes being consecutive: 329 - 323 allows offsets 0 to 6, so button 2
    // becomes 325 and button 7 throws.
    if (button < 0 || button > static_cast<int>(KeyCode::Mouse6) - first)
    {
        throw std::invalid_argument("Invalid mouse button: " + std::to_string(button));
    }
    return static_cast<KeyCode>(first + button);
}

// Applies (key, pressed) events in order to the held set and records this
// frame's transitions.
template <class K>
void ApplyPresses(std::vector<std::pair<K, bool>>& pending, std::set<K>& held, std::set<K>& down,
                  std::set<K>& up)
{
    // Last frame's transitions end here even when nothing is pending; that is what limits down and
    // up to a single frame.
    down.clear();
    up.clear();
    for (const auto& [key, pressed] : pending)
    {
        // insert reports true only for a key not yet held, so a repeated press gives no second
        // down; erase does the same for a stray release. A press and release queued together leave
        // an idle key in both down and up but not in held, so a quick tap is still seen.
        if (pressed && held.insert(key).second)
        {
            down.insert(key);
        }
        else if (!pressed && held.erase(key) > 0)
        {
            up.insert(key);
        }
    }
    pending.clear();
}

// Turns the miss reported by KeyNames::Find into an exception, so the name overloads never go on
// to query KeyCode::None.
KeyCode NamedKey(std::string_view name)
{
    KeyCode code = KeyCode::None;
    if (!KeyNames::Find(name, code))
    {
        throw std::invalid_argument("Input Key named: " + std::string(name) + " is unknown");
    }
    return code;
}

// Exact, case-sensitive search; the position found is both the slot in axes and the number stored
// in the button sets. "Jump" gives 5 for GetAxis and GetButton alike.
size_t AxisIndex(std::string_view name)
{
    const auto found = std::find(kAxisNames.begin(), kAxisNames.end(), name);
    if (found == kAxisNames.end())
    {
        throw std::invalid_argument("Input Axis " + std::string(name) + " is not setup");
    }
    return static_cast<size_t>(found - kAxisNames.begin());
}

} // namespace

bool Input::GetKey(std::string_view name)
{
    return GetKey(NamedKey(name));
}
bool Input::GetKeyDown(std::string_view name)
{
    return GetKeyDown(NamedKey(name));
}
bool Input::GetKeyUp(std::string_view name)
{
    return GetKeyUp(NamedKey(name));
}
bool Input::AnyKey()
{
    // Covers keys and mouse buttons only; named buttons live in buttonsHeld. A key tapped within
    // one frame leaves this false while AnyKeyDown is true.
    return !State().held.empty();
}
bool Input::AnyKeyDown()
{
    return !State().down.empty();
}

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

// The reference points into the live list, which BeginFrame replaces; copy the touch to keep it
// beyond the frame.
const Touch& Input::GetTouch(int index)
{
    const std::vector<Touch>& touches = State().touches;
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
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

bool Input::MultiTouchEnabled()
{
    return State().multiTouchEnabled;
}
void Input::SetMultiTouchEnabled(bool enabled)
{
    State().multiTouchEnabled = enabled;
}
bool Input::TouchSupported()
{
    return State().touchSupported;
}
void Input::SetTouchSupported(bool supported)
{
    State().pendingTouchSupported = supported;
}
bool Input::MousePresent()
{
    return State().mousePresent;
}
void Input::SetMousePresent(bool present)
{
    State().pendingMousePresent = present;
}
bool Input::CompensateSensors()
{
    return State().compensateSensors;
}
void Input::SetCompensateSensors(bool compensate)
{
    State().compensateSensors = compensate;
}

const std::vector<AccelerationEvent>& Input::AccelerationEvents()
{
    return State().accelerations;
}

int Input::AccelerationEventCount()
{
    return static_cast<int>(State().accelerations.size());
}

const AccelerationEvent& Input::GetAccelerationEvent(int index)
{
    const std::vector<AccelerationEvent>& events = State().accelerations;
    if (index < 0 || index >= static_cast<int>(events.size()))
    {
        throw std::out_of_range("Acceleration event index " + std::to_string(index) + " out of bounds");
    }
    return events[static_cast<size_t>(index)];
}

Vector3 Input::Acceleration()
{
    return State().acceleration;
}

void Input::AddAccelerationEvent(const AccelerationEvent& event)
{
    State().pendingAccelerations.push_back(event);
}

float Input::GetAxis(std::string_view name)
{
    const size_t index = AxisIndex(name);
    // The wheel bypasses the axes array, so this axis falls back to 0 in a frame without wheel
    // movement instead of holding its value.
    return index == kScrollWheelAxis ? State().scrollDelta.y : State().axes[index];
}

float Input::GetAxisRaw(std::string_view name)
{
    const float value = GetAxis(name);
    // Only the sign counts: 0.2 gives 1, -0.7 gives -1, and there is no dead zone around 0.
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

bool Input::GetButton(std::string_view name)
{
    return State().buttonsHeld.contains(static_cast<int>(AxisIndex(name)));
}
bool Input::GetButtonDown(std::string_view name)
{
    return State().buttonsDown.contains(static_cast<int>(AxisIndex(name)));
}
bool Input::GetButtonUp(std::string_view name)
{
    return State().buttonsUp.contains(static_cast<int>(AxisIndex(name)));
}
void Input::SetAxis(std::string_view name, float value)
{
    State().pendingAxes[AxisIndex(name)] = value;
}
void Input::PressButton(std::string_view name)
{
    // An unknown name throws while the argument is being computed, before anything is queued.
    State().pendingButtons.emplace_back(static_cast<int>(AxisIndex(name)), true);
}
void Input::ReleaseButton(std::string_view name)
{
    State().pendingButtons.emplace_back(static_cast<int>(AxisIndex(name)), false);
}

void Input::ResetInputAxes()
{
    InputState& input = State();
    input.axes = {};
    // The pending side has to go too, or the next BeginFrame would copy the old axis values
    // straight back.
    input.pendingAxes = {};
    // Buttons are dropped without an up transition: GetButtonUp stays false, and a later
    // ReleaseButton finds nothing held to release.
    input.buttonsHeld.clear();
    input.buttonsDown.clear();
    input.buttonsUp.clear();
    input.pendingButtons.clear();
}

const std::vector<std::string>& Input::GetJoystickNames()
{
    return State().joystickNames;
}
void Input::SetJoystickNames(std::vector<std::string> names)
{
    State().pendingJoystickNames = std::move(names);
}

const std::string& Input::InputString()
{
    return State().inputString;
}
void Input::AddInputString(std::string_view text)
{
    State().pendingInputString += text;
}
IMECompositionMode Input::ImeCompositionMode()
{
    return State().imeMode;
}
void Input::SetImeCompositionMode(IMECompositionMode mode)
{
    State().imeMode = mode;
}
const std::string& Input::CompositionString()
{
    return State().composition;
}
void Input::SetComposition(std::string text)
{
    State().pendingComposition = std::move(text);
}
Vector2 Input::CompositionCursorPos()
{
    return State().compositionCursorPos;
}
void Input::SetCompositionCursorPos(const Vector2& position)
{
    State().compositionCursorPos = position;
}
bool Input::ImeIsSelected()
{
    return State().imeIsSelected;
}
void Input::SetImeIsSelected(bool selected)
{
    State().pendingImeIsSelected = selected;
}

void Input::Reset()
{
    // Assigning a fresh state restores the defaults and also discards events still waiting for the
    // next frame.
    State() = InputState{};
    ScreenKeyboard::Reset();
    Gyroscope::Reset();
}

// Publishes everything injected since the last call. Data belonging to one frame is moved out or
// zeroed on the pending side, while lasting values are copied and so persist.
void Input::BeginFrame()
{
    InputState& input = State();
    ApplyPresses(input.pending, input.held, input.down, input.up);
    input.accelerations = std::move(input.pendingAccelerations);
    // A moved-from vector is valid but its contents are not specified, so it is emptied explicitly
    // before new events are added.
    input.pendingAccelerations.clear();
    input.touches = std::move(input.pendingTouches);
    input.pendingTouches.clear();
    input.mousePosition = input.pendingMousePosition;
    input.scrollDelta = input.pendingScrollDelta;
    // Without this one wheel movement would be reported again every frame; the mouse position
    // above is deliberately left pending, as it persists.
    input.pendingScrollDelta = Vector2{};
    // Must follow the move of the readings. With none this frame the previous acceleration stays;
    // with several, the last one injected wins.
    if (!input.accelerations.empty())
    {
        input.acceleration = input.accelerations.back().acceleration;
    }
    input.touchSupported = input.pendingTouchSupported;
    input.mousePresent = input.pendingMousePresent;
    input.axes = input.pendingAxes;
    ApplyPresses(input.pendingButtons, input.buttonsHeld, input.buttonsDown, input.buttonsUp);
    input.joystickNames = input.pendingJoystickNames;
    input.inputString = std::move(input.pendingInputString);
    input.pendingInputString.clear();
    // Copied, unlike the typed text above: the composition remains until SetComposition replaces
    // it.
    input.composition = input.pendingComposition;
    input.imeIsSelected = input.pendingImeIsSelected;
    Gyroscope::ApplyPending();
    ScreenKeyboard::ApplyPending();
}

} // namespace Ostrel
