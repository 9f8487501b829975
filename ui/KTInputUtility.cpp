// The game assistant's cursor while its input is inactive.
#include "ui/KTInputUtility.h"

bool KTInputUtility::GetCursorPos(int& x, int& y)
{
    x = 0;
    y = 0;
    return false;
}

bool KTInputUtility::SetCursorPos(int /*x*/, int /*y*/)
{
    return false;
}

int KTInputUtility::ShowCursor(bool /*show*/)
{
    return 0;
}
