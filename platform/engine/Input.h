// The engine's input: keys, mouse buttons, the mouse position and wheel,
// touches and accelerometer readings, per frame. What a test injects
// (PressKey, ReleaseKey, PressMouseButton, ReleaseMouseButton,
// SetMousePosition, SetMouseScrollDelta, AddTouch, AddAccelerationEvent)
// takes effect in the next frame's input phase, in the order it was made.
// GetKeyDown/GetKeyUp (and the mouse-button forms) are true for that frame
// only, GetKey while the key is held. Touches, the wheel and the
// accelerometer readings injected for a frame are that frame's only; the
// mouse position stays until moved. Mouse buttons are the keys Mouse0 to
// Mouse6. Main thread only.
#pragma once

#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

#include <vector>

namespace Ostrel
{

// Engine key codes; other codes of the engine's table can be passed cast.
enum class KeyCode : int
{
    None = 0,
    Escape = 27,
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

class Input
{
public:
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

    // This frame's accelerometer readings, oldest first.
    static const std::vector<AccelerationEvent>& AccelerationEvents();
    static void AddAccelerationEvent(const AccelerationEvent& event);

private:
    friend class Engine;

    static void Reset();
    static void BeginFrame();
};

} // namespace Ostrel
