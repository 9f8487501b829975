// KTInputUtility: the cursor of the PC game assistant's window, as far as the
// scripts reach it. The cursor calls act only while the assistant's raw
// input is active; this host has no assistant pipe yet, so its input is
// never active and every call answers the inactive case.
#pragma once

class KTInputUtility
{
public:
    // True while the game assistant's input is active.
    static bool IsGameAssistantInputActive() { return false; }
    // True and the cursor position while the input is active, else false
    // with x and y 0.
    static bool GetCursorPos(int& x, int& y);
    // False while the input is not active.
    static bool SetCursorPos(int x, int y);
    // The cursor display counter (0 shown, -1 hidden); 0 while the input is
    // not active.
    static int ShowCursor(bool show);
};
