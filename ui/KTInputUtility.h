// KTInputUtility: the cursor of the PC game assistant's window, as far as the
// scripts reach it. The cursor calls act only while the assistant's raw
// input is active (RwGameAssistantInput). It also wraps a drag's position
// into the region around the screen's centre.
#pragma once

#include "platform/engine/Vector2.h"
#include "ui/RwGameAssistantInput.h"

class KTInputUtility
{
public:
    // True while the game assistant's input is active.
    static bool IsGameAssistantInputActive()
    {
        return RWGameAssistant::RwGameAssistantInput::Instance().IsActive();
    }
    // True and the assistant's cursor position (origin top left, cut to
    // integers) while the input is active, else false with x and y 0.
    static bool GetCursorPos(int& x, int& y);
    // Whether the assistant was told to move its cursor; false while the
    // input is not active.
    static bool SetCursorPos(int x, int y);
    // Tells the assistant to show or hide its cursor and answers the display
    // counter (0 shown, -1 hidden, unchanged when nothing was sent); 0 while
    // the input is not active.
    static int ShowCursor(bool show);

    // Half the size of the region around the screen's centre.
    static inline Ostrel::Vector2 DragRegionExtent{200.0f, 200.0f};
    // Each coordinate farther from the centre (integer halves of the
    // screen) than the extent is wrapped back into it by the remainder of
    // its offset; answers whether either was.
    static bool CalcPositionInDragRegion(float originX, float originY, float& newX, float& newY);
};
