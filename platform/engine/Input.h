// Keyboard state and accelerometer readings per frame. Presses and releases
// injected with PressKey and ReleaseKey take effect in the next frame's
// input phase, in the order they were made; GetKeyDown and GetKeyUp are
// true for that frame only, GetKey while the key is held. Accelerometer
// readings injected with AddAccelerationEvent are the frame's readings from
// the next input phase on, for that frame only. Main thread only.
#pragma once

#include "platform/engine/Vector3.h"

#include <vector>

namespace Ostrel
{

// Engine key codes; other codes of the engine's table can be passed cast.
enum class KeyCode : int
{
    None = 0,
    Escape = 27,
};

// One accelerometer reading: the acceleration in g and the seconds since
// the previous reading.
struct AccelerationEvent
{
    Vector3 acceleration;
    float deltaTime = 0.0f;
};

class Input
{
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);

    // This frame's accelerometer readings, oldest first.
    static const std::vector<AccelerationEvent>& AccelerationEvents();
    static void AddAccelerationEvent(const AccelerationEvent& event);

private:
    friend class Engine;

    static void Reset();
    static void BeginFrame();
};

} // namespace Ostrel
