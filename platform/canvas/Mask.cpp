// The stencil and rectangular masks as ray-cast filters, and stencil depth.
#include "platform/canvas/Mask.h"

#include "platform/canvas/Canvas.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

// Decides whether a screen point gets past a mask, and walks up the transform tree to find the
// masks and canvases that govern an element. The two ray-cast filters test the point against the
// rectangle only and let it through when they are off or have no layout rectangle. The stencil
// count relies on MaskEnabled, so a mask without a graphic adds no depth although it still filters
// points. FindRootSortOverrideCanvas returns a transform that can serve as the stopping point of
// that count.
bool Mask::MaskEnabled() const
{
    return IsActive() && GetSceneObject()->GetComponent<Graphic>() != nullptr;
}

bool Mask::IsRaycastLocationValid(const Vector2& screenPosition, Camera* /*eventCamera*/)
{
    const auto* rect = dynamic_cast<const RectLayoutTransform*>(GetSceneObject()->GetTransform());
    if (!IsActive() || rect == nullptr)
        return true;
    return RectLayoutUtility::RectangleContainsScreenPoint(*rect, screenPosition);
}

bool RectMask2D::IsRaycastLocationValid(const Vector2& screenPosition, Camera* /*eventCamera*/)
{
    const auto* rect = dynamic_cast<const RectLayoutTransform*>(GetSceneObject()->GetTransform());
    if (!IsActive() || rect == nullptr)
        return true;
    const Rect screen = RectLayoutUtility::ScreenRect(*rect);
    const Rect own = rect->GetRect();
    // The padding is in layout units; the screen rectangle may be scaled.
    const float kx = own.width != 0.0f ? screen.width / own.width : 1.0f;
    const float ky = own.height != 0.0f ? screen.height / own.height : 1.0f;
    // For a rectangle 200 wide shown 400 wide, kx is 2 and a left padding of 10 moves the edge by
    // 20 on screen. A zero size uses factor 1, which avoids dividing by zero.
    const Rect inner = Rect::MinMaxRect(screen.XMin() + m_padding.x * kx, screen.YMin() + m_padding.y * ky,
                                        screen.XMax() - m_padding.z * kx, screen.YMax() - m_padding.w * ky);
    return inner.Contains(screenPosition);
}

int MaskUtilities::GetStencilDepth(const Transform& transform, const Transform* stopAfter)
{
    int depth = 0;
    // The loop starts at the parent and would otherwise miss the stop and climb to the root.
    if (&transform == stopAfter)
        return depth;
    for (const Transform* t = transform.Parent(); t != nullptr; t = t->Parent())
    {
        for (const Mask* mask : t->GetSceneObject()->GetComponents<Mask>())
        {
            if (mask->MaskEnabled())
            {
                ++depth;
                // Several masks on one object add a single level.
                break;
            }
        }
        // Tested after counting, so masks on stopAfter are included. A null stopAfter never
        // matches, and the walk runs to the root.
        if (t == stopAfter)
            break;
    }
    return depth;
}

Canvas* MaskUtilities::FindRootSortOverrideCanvas(const Transform& transform)
{
    Canvas* found = nullptr;
    for (const Transform* t = &transform; t != nullptr; t = t->Parent())
    {
        if (!t->GetSceneObject()->ActiveInHierarchy())
            continue;
        for (Canvas* canvas : t->GetSceneObject()->GetComponents<Canvas>())
        {
            if (!canvas->IsActiveAndEnabled())
                continue;
            // Overwritten at each active canvas on the way up, so without an override the last one
            // kept is the outermost.
            found = canvas;
            if (canvas->OverrideSorting())
                return canvas;
        }
    }
    return found;
}

} // namespace Ostrel::UI
