// The game assistant's cursor while its input is inactive, and the drag
// region.
#include "ui/KTInputUtility.h"

#include "platform/engine/Screen.h"

#include <cmath>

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

bool KTInputUtility::CalcPositionInDragRegion(float originX, float originY, float& newX, float& newY)
{
    const auto wrap = [](float origin, float half, float extent, float& wrapped)
    {
        if (std::fabs(origin - half) > extent)
        {
            wrapped = std::fmod(origin - half, extent) + half;
            return true;
        }
        wrapped = origin;
        return false;
    };
    const float halfWidth = static_cast<float>(Ostrel::Screen::Width() / 2);
    const float halfHeight = static_cast<float>(Ostrel::Screen::Height() / 2);
    const bool wrappedX = wrap(originX, halfWidth, DragRegionExtent.x, newX);
    const bool wrappedY = wrap(originY, halfHeight, DragRegionExtent.y, newY);
    return wrappedX || wrappedY;
}
