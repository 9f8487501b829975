// InputType: the button number that input handlers hand to Lua and to
// click receivers: a finger, or one of the three mouse buttons.
#pragma once

enum class InputType : int
{
    FingerTouch = 0,
    MouseLeft = 1,
    MouseRight = 2,
    MouseMiddle = 3,
};
