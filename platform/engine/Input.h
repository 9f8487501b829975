// The engine's input: keys (by code and by the engine's key names), mouse
// buttons, the mouse position and wheel, touches, accelerometer readings,
// named axes and buttons, the typed text and the IME's fields, per frame.
// What a test injects (PressKey, ReleaseKey, PressMouseButton,
// ReleaseMouseButton, SetMousePosition, SetMouseScrollDelta, AddTouch,
// AddAccelerationEvent, SetAxis, PressButton, ReleaseButton, AddInputString,
// SetComposition, SetImeIsSelected, SetJoystickNames, SetTouchSupported,
// SetMousePresent) takes effect in the next frame's input phase, in the
// order it was made; the switches a script sets (multiTouchEnabled and the
// like) take effect at once.
// GetKeyDown/GetKeyUp (and the mouse-button forms) are true for that frame
// only, GetKey while the key is held. Touches, the wheel and the
// accelerometer readings injected for a frame are that frame's only; the
// mouse position stays until moved. Mouse buttons are the keys Mouse0 to
// Mouse6. Main thread only.
#pragma once

#include "platform/engine/Gyroscope.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

#include <string>
#include <string_view>
#include <vector>

namespace Ostrel
{

// Engine key codes; other codes of the engine's table can be passed cast.
enum class KeyCode : int
{
    None = 0,
    Escape = 27,
    R = 114,
    T = 116,
    Insert = 277,
    Mouse0 = 323,
    Mouse6 = 329,
};

// One accelerometer reading: the acceleration in g and the seconds since
// the previous reading.
struct AccelerationEvent
{
    Vector3 acceleration;
    float deltaTime = 0.0f;
};

enum class TouchPhase : int
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : int
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

// One touch of a frame; positions in screen pixels, origin bottom left.
struct Touch
{
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    float deltaTime = 0.0f;
    int tapCount = 0;
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
};

// How the IME composes text.
enum class IMECompositionMode : int
{
    Auto = 0,
    On = 1,
    Off = 2,
};

class Input
{
public:
    // Names are the engine's ("a", "left", "[0]", "mouse 0"); an unknown
    // name is an std::invalid_argument ("Input Key named: NAME is unknown").
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    static bool GetKeyUp(std::string_view name);
    // Any key or mouse button held; any pressed this frame.
    static bool AnyKey();
    static bool AnyKeyDown();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);

    // Buttons 0 left, 1 right, 2 middle, up to 6; any other number is an
    // std::invalid_argument.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static void PressMouseButton(int button);
    static void ReleaseMouseButton(int button);

    // Screen pixels, origin bottom left; z is 0.
    static Vector3 MousePosition();
    static void SetMousePosition(const Vector3& position);
    // This frame's wheel movement.
    static Vector2 MouseScrollDelta();
    static void SetMouseScrollDelta(const Vector2& delta);

    // This frame's touches in injection order. GetTouch throws
    // std::out_of_range for an index outside 0..TouchCount()-1.
    static int TouchCount();
    static const Touch& GetTouch(int index);
    static const std::vector<Touch>& Touches();
    static void AddTouch(const Touch& touch);

    // Off by default: one touch at a time is what the game expects unless
    // it asks for more.
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
    // Off by default (the host is a desktop), mouse present on.
    static bool TouchSupported();
    static void SetTouchSupported(bool supported);
    static bool MousePresent();
    static void SetMousePresent(bool present);
    static bool CompensateSensors();
    static void SetCompensateSensors(bool compensate);

    // This frame's accelerometer readings, oldest first; Acceleration is the
    // latest reading, kept until the next one.
    static const std::vector<AccelerationEvent>& AccelerationEvents();
    static int AccelerationEventCount();
    // std::out_of_range outside 0..AccelerationEventCount()-1.
    static const AccelerationEvent& GetAccelerationEvent(int index);
    static Vector3 Acceleration();
    static void AddAccelerationEvent(const AccelerationEvent& event);

    // The gyroscope.
    static Gyroscope Gyro() { return {}; }

    // Named axes and buttons of the engine's input settings ("Horizontal",
    // "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
    // "Mouse ScrollWheel", "Submit", "Cancel"); another name is an
    // std::invalid_argument ("Input Axis NAME is not setup"). An axis holds
    // its injected value until changed or reset; "Mouse ScrollWheel" reads
    // the wheel's vertical movement. GetAxisRaw rounds away from zero to -1,
    // 0 or 1.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static void SetAxis(std::string_view name, float value);
    static void PressButton(std::string_view name);
    static void ReleaseButton(std::string_view name);
    // Zeroes every axis and releases every named button, at once.
    static void ResetInputAxes();

    static const std::vector<std::string>& GetJoystickNames();
    static void SetJoystickNames(std::vector<std::string> names);

    // This frame's typed text.
    static const std::string& InputString();
    static void AddInputString(std::string_view text);
    static IMECompositionMode ImeCompositionMode();
    static void SetImeCompositionMode(IMECompositionMode mode);
    static const std::string& CompositionString();
    static void SetComposition(std::string text);
    static Vector2 CompositionCursorPos();
    static void SetCompositionCursorPos(const Vector2& position);
    static bool ImeIsSelected();
    static void SetImeIsSelected(bool selected);

private:
    friend class Engine;

    static void Reset();
    static void BeginFrame();
};

} // namespace Ostrel
