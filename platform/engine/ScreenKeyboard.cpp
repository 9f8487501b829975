// The on-screen keyboard's visible flag and its pending change.
#include "platform/engine/ScreenKeyboard.h"

namespace Ostrel
{

namespace
{

struct KeyboardState
{
    bool visible = false;
    bool pendingVisible = false;
};

KeyboardState& State()
{
    static KeyboardState s_state;
    return s_state;
}

} // namespace

bool ScreenKeyboard::Visible()
{
    return State().visible;
}

void ScreenKeyboard::SetVisible(bool visible)
{
    State().pendingVisible = visible;
}

void ScreenKeyboard::Reset()
{
    State() = KeyboardState{};
}

void ScreenKeyboard::ApplyPending()
{
    State().visible = State().pendingVisible;
}

} // namespace Ostrel
