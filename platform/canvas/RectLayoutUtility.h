// RectLayoutUtility: where layout rectangles lie on the screen. The stand-in
// places an element inside its parent by its anchors and corner offsets
// (rotations and scales below the canvas are not applied) and a root canvas
// over the whole screen, its units scaled by the canvas scale factor.
#pragma once

#include "platform/engine/Physics.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace Ostrel
{

class Camera;
class RectLayoutTransform;

class RectLayoutUtility
{
public:
    // The element's rectangle in screen pixels, origin at the lower left;
    // an empty rectangle when it is not under a canvas.
    static Rect ScreenRect(const RectLayoutTransform& rect);
    // The rectangle of child inside its parent's rectangle parentRect, both
    // in screen pixels, scale pixels to the unit (ScreenScale): so a list
    // of siblings needs their parent's rectangle once.
    static Rect ChildScreenRect(const Rect& parentRect, const RectLayoutTransform& child, float scale);
    // The root canvas's scale factor; 0 when not under a canvas.
    static float ScreenScale(const RectLayoutTransform& rect);
    static bool RectangleContainsScreenPoint(const RectLayoutTransform& rect, const Vector2& screenPoint);
    // The ray through a screen point: for no camera (a screen-space
    // overlay) from 100 units before the screen straight into it.
    static Ray ScreenPointToRay(const Camera* camera, const Vector2& screenPoint);
    // Where that ray meets the plane of the element (through its world
    // position, facing back along its rotation); false when it runs
    // parallel to the plane or meets it behind the ray's origin.
    static bool ScreenPointToWorldPointInRectangle(const RectLayoutTransform& rect,
                                                   const Vector2& screenPoint, const Camera* camera,
                                                   Vector3& worldPoint);
};

} // namespace Ostrel
