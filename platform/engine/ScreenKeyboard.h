// The on-screen keyboard's visibility. A change a test makes with
// SetVisible is seen from the next frame's input phase on. Main thread only.
#pragma once

namespace Ostrel
{

class ScreenKeyboard
{
public:
    static bool Visible();
    static void SetVisible(bool visible);

private:
    friend class Input;

    static void Reset();
    static void ApplyPending();
};

} // namespace Ostrel
