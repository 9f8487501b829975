// Screen rectangles of layout elements.
#include "platform/canvas/RectLayoutUtility.h"

#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"

#include <cmath>

namespace Ostrel
{

namespace
{

// The rectangle in root-canvas units; the canvas covers (0, 0)-(size).
Rect CanvasUnits(const Transform& t, const Transform& canvas, const Vector2& size)
{
    // The recursion climbs to the canvas, then places each level inside its parent's rectangle on
    // the way back. The canvas itself, a transform that is no layout rectangle and one without a
    // parent end the climb, and each counts as covering the whole canvas.
    const auto* rect = dynamic_cast<const RectLayoutTransform*>(&t);
    if (&t == &canvas || rect == nullptr || t.Parent() == nullptr)
        return Rect(0.0f, 0.0f, size.x, size.y);
    // Scale 1 keeps every level in canvas units; ScreenRect applies the scale factor once, at the
    // end.
    return RectLayoutUtility::ChildScreenRect(CanvasUnits(*t.Parent(), canvas, size), *rect, 1.0f);
}

} // namespace

Rect RectLayoutUtility::ChildScreenRect(const Rect& parentRect, const RectLayoutTransform& child, float scale)
{
    const Vector2 origin{parentRect.x, parentRect.y};
    const Vector2 extent{parentRect.width, parentRect.height};
    // Anchors are fractions of the parent's extent, while offsets are in units and need the scale.
    // With a parent at x 100 and width 200, both x anchors at 0.5, x offsets -10 and 10 and scale
    // 2, the child runs from 100 + 100 - 20 = 180 to 100 + 100 + 20 = 220.
    const Vector2 min = origin + Vector2::Scale(extent, child.AnchorMin()) + child.OffsetMin() * scale;
    const Vector2 max = origin + Vector2::Scale(extent, child.AnchorMax()) + child.OffsetMax() * scale;
    return Rect::MinMaxRect(min.x, min.y, max.x, max.y);
}

float RectLayoutUtility::ScreenScale(const RectLayoutTransform& rect)
{
    Canvas* canvas = rect.GetSceneObject()->GetComponentInParent<Canvas>(true);
    return canvas != nullptr ? canvas->RootCanvas()->ScaleFactor() : 0.0f;
}

Rect RectLayoutUtility::ScreenRect(const RectLayoutTransform& rect)
{
    Canvas* canvas = rect.GetSceneObject()->GetComponentInParent<Canvas>(true);
    if (canvas == nullptr)
        return {};
    Canvas* root = canvas->RootCanvas();
    const float k = root->ScaleFactor();
    // The screen size in canvas units, so that multiplying by k below gives pixels again: 1920
    // pixels at a factor of 2 are 960 units, and an element that fills the canvas ends at 1920.
    // The division needs a factor other than zero.
    const Vector2 size{static_cast<float>(Screen::Width()) / k, static_cast<float>(Screen::Height()) / k};
    const Rect units = CanvasUnits(rect, *root->GetTransform(), size);
    return Rect(units.x * k, units.y * k, units.width * k, units.height * k);
}

bool RectLayoutUtility::RectangleContainsScreenPoint(const RectLayoutTransform& rect,
                                                     const Vector2& screenPoint)
{
    return ScreenRect(rect).Contains(screenPoint);
}

Ray RectLayoutUtility::ScreenPointToRay(const Camera* camera, const Vector2& screenPoint)
{
    if (camera != nullptr)
        return camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0f});
    return Ray{Vector3{screenPoint.x, screenPoint.y, -100.0f}, Vector3::Forward()};
}

bool RectLayoutUtility::ScreenPointToWorldPointInRectangle(const RectLayoutTransform& rect,
                                                           const Vector2& screenPoint, const Camera* camera,
                                                           Vector3& worldPoint)
{
    // Cleared first, so a caller that ignores a false result still reads a defined point.
    worldPoint = Vector3::Zero();
    const Ray ray = ScreenPointToRay(camera, screenPoint);
    // The sign of the normal does not affect the result, as it enters both the numerator and the
    // denominator of the distance.
    const Vector3 normal = rect.Rotation() * Vector3{0.0f, 0.0f, -1.0f};
    const Vector3 planePoint = rect.Position();
    const float denominator = Vector3::Dot(ray.direction, normal);
    // A ray nearly parallel to the plane would make the division below blow up.
    if (std::fabs(denominator) < Vector3::kEpsilon)
        return false;
    // For an overlay ray starting at z -100 and an unrotated element at z 0, the numerator is -100
    // and the denominator -1, so the distance is 100. The point is tested against the endless
    // plane, not against the element's edges.
    const float distance = Vector3::Dot(planePoint - ray.origin, normal) / denominator;
    if (distance < 0.0f)
        return false;
    worldPoint = ray.origin + ray.direction * distance;
    return true;
}

} // namespace Ostrel
