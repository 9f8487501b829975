// The mask that lets rays through its inside.
#include "ui/HoleMask.h"

#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

// Answers a raycast query with the rectangle test inverted: a point inside gets false, while an
// inactive mask or an object without a layout rectangle accepts the point.
bool HoleMask::IsRaycastLocationValid(const Ostrel::Vector2& screenPosition, Ostrel::Camera* /*eventCamera*/)
{
    const auto* rect = dynamic_cast<const Ostrel::RectLayoutTransform*>(GetSceneObject()->GetTransform());
    if (!IsActive() || rect == nullptr)
        return true;
    return !Ostrel::RectLayoutUtility::RectangleContainsScreenPoint(*rect, screenPosition);
}
