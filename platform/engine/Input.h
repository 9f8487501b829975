// Keyboard state per frame. Presses and releases injected with PressKey and
// ReleaseKey take effect in the next frame's input phase, in the order they
// were made; GetKeyDown and GetKeyUp are true for that frame only, GetKey
// while the key is held. Main thread only.
#pragma once

namespace Ostrel
{

// Engine key codes; other codes of the engine's table can be passed cast.
enum class KeyCode : int
{
    None = 0,
    Escape = 27,
};

class Input
{
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);

private:
    friend class Engine;

    static void Reset();
    static void BeginFrame();
};

} // namespace Ostrel
