// Screen state with changes held back until the next frame.
#include "platform/engine/Screen.h"

#include <stdexcept>

namespace Ostrel
{

namespace
{

// Holds two copies of the screen state: the setters write the pending one, the getters read the
// current one, and ApplyPending copies pending over current as a whole. A value just set is
// therefore not read back until ApplyPending runs, and Reset returns both copies to the defaults,
// dropping waiting changes.
struct ScreenState
{
    int width = 1280;
    int height = 720;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    float dpi = 0.0f;
};

ScreenState s_current;
ScreenState s_pending;

} // namespace

int Screen::Width()
{
    return s_current.width;
}
int Screen::Height()
{
    return s_current.height;
}
ScreenOrientation Screen::Orientation()
{
    return s_current.orientation;
}

float Screen::Dpi()
{
    return s_current.dpi;
}

void Screen::SetDpi(float dpi)
{
    // Written as a negated >= so that NaN, which fails the comparison, is refused along with
    // negative values.
    if (!(dpi >= 0.0f))
    {
        throw std::invalid_argument("Screen dpi must not be negative");
    }
    s_pending.dpi = dpi;
}

void Screen::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        throw std::invalid_argument("Screen size must be positive");
    }
    s_pending.width = width;
    s_pending.height = height;
}

void Screen::SetOrientation(ScreenOrientation orientation)
{
    s_pending.orientation = orientation;
}

void Screen::Reset()
{
    s_current = ScreenState{};
    s_pending = ScreenState{};
}

void Screen::ApplyPending()
{
    s_current = s_pending;
}

} // namespace Ostrel
