// RectLayoutUtility: where layout rectangles lie on the screen. The stand-in
// places an element inside its parent by its anchors and corner offsets
// (rotations and scales below the canvas are not applied) and a root canvas
// over the whole screen, its units scaled by the canvas scale factor.
#pragma once

#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace Ostrel
{

class RectLayoutTransform;

class RectLayoutUtility
{
public:
    // The element's rectangle in screen pixels, origin at the lower left;
    // an empty rectangle when it is not under a canvas.
    static Rect ScreenRect(const RectLayoutTransform& rect);
    static bool RectangleContainsScreenPoint(const RectLayoutTransform& rect, const Vector2& screenPoint);
};

} // namespace Ostrel
