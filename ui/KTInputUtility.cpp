// The game assistant's cursor, and the drag region.
#include "ui/KTInputUtility.h"

#include "platform/engine/Screen.h"

#include <cmath>

using RWGameAssistant::RwGameAssistantInput;

// Passes cursor calls on to the game assistant while its input is active and otherwise answers a
// neutral false or 0; apart from that, it wraps drag positions around the screen's centre.
bool KTInputUtility::GetCursorPos(int& x, int& y)
{
    x = 0;
    y = 0;
    if (!IsGameAssistantInputActive())
        return false;
    const Ostrel::Vector3 position = RwGameAssistantInput::Instance().GetMousePositionRaw();
    x = static_cast<int>(position.x);
    y = static_cast<int>(position.y);
    return true;
}

bool KTInputUtility::SetCursorPos(int x, int y)
{
    return IsGameAssistantInputActive() && RwGameAssistantInput::Instance().SetCursorPos(x, y);
}

int KTInputUtility::ShowCursor(bool show)
{
    return IsGameAssistantInputActive() ? RwGameAssistantInput::Instance().ShowCursor(show) : 0;
}

bool KTInputUtility::CalcPositionInDragRegion(float originX, float originY, float& newX, float& newY)
{
    const auto wrap = [](float origin, float half, float extent, float& wrapped)
    {
        if (std::fabs(origin - half) > extent)
        {
            // fmod keeps the sign of the offset, so the side is kept. With half 500 and extent
            // 200, 950 becomes 550 and 50 becomes 450; 700 is exactly at the extent and stays.
            wrapped = std::fmod(origin - half, extent) + half;
            return true;
        }
        wrapped = origin;
        return false;
    };
    const float halfWidth = static_cast<float>(Ostrel::Screen::Width() / 2);
    const float halfHeight = static_cast<float>(Ostrel::Screen::Height() / 2);
    // Both results are computed before the || so that newX and newY are both set even when x alone
    // wraps.
    const bool wrappedX = wrap(originX, halfWidth, DragRegionExtent.x, newX);
    const bool wrappedY = wrap(originY, halfHeight, DragRegionExtent.y, newY);
    return wrappedX || wrappedY;
}
