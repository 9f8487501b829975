// Screen rectangles of layout elements.
#include "platform/canvas/RectLayoutUtility.h"

#include "platform/canvas/Canvas.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"

namespace Ostrel
{

namespace
{

// The rectangle in root-canvas units; the canvas covers (0, 0)-(size).
Rect CanvasUnits(const Transform& t, const Transform& canvas, const Vector2& size)
{
    const auto* rect = dynamic_cast<const RectLayoutTransform*>(&t);
    if (&t == &canvas || rect == nullptr || t.Parent() == nullptr)
        return Rect(0.0f, 0.0f, size.x, size.y);
    const Rect parent = CanvasUnits(*t.Parent(), canvas, size);
    const Vector2 origin{parent.x, parent.y};
    const Vector2 extent{parent.width, parent.height};
    const Vector2 min = origin + Vector2::Scale(extent, rect->AnchorMin()) + rect->OffsetMin();
    const Vector2 max = origin + Vector2::Scale(extent, rect->AnchorMax()) + rect->OffsetMax();
    return Rect::MinMaxRect(min.x, min.y, max.x, max.y);
}

} // namespace

Rect RectLayoutUtility::ScreenRect(const RectLayoutTransform& rect)
{
    Canvas* canvas = rect.GetSceneObject()->GetComponentInParent<Canvas>(true);
    if (canvas == nullptr)
        return {};
    Canvas* root = canvas->RootCanvas();
    const float k = root->ScaleFactor();
    const Vector2 size{static_cast<float>(Screen::Width()) / k, static_cast<float>(Screen::Height()) / k};
    const Rect units = CanvasUnits(rect, *root->GetTransform(), size);
    return Rect(units.x * k, units.y * k, units.width * k, units.height * k);
}

bool RectLayoutUtility::RectangleContainsScreenPoint(const RectLayoutTransform& rect,
                                                     const Vector2& screenPoint)
{
    return ScreenRect(rect).Contains(screenPoint);
}

} // namespace Ostrel
