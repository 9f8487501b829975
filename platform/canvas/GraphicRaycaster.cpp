// Rays against the graphics of a canvas.
#include "platform/canvas/GraphicRaycaster.h"

#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

namespace Ostrel::Events
{

namespace
{

// Enabling a ray caster appends a handle to one shared list, and disabling it takes the handle out
// again. The list is handed out as plain pointers to those that are still alive and active. A cast
// on a canvas walks the graphics under its own object and appends one hit for each that passes the
// tests, without sorting them.
std::vector<Handle<BaseRaycaster>>& Listed()
{
    static std::vector<Handle<BaseRaycaster>> s_listed;
    return s_listed;
}

} // namespace

std::vector<BaseRaycaster*> BaseRaycaster::Raycasters()
{
    std::vector<BaseRaycaster*> result;
    for (const Handle<BaseRaycaster>& held : Listed())
    {
        if (BaseRaycaster* raycaster = held.Get(); raycaster != nullptr && raycaster->IsActive())
            result.push_back(raycaster);
    }
    return result;
}

void BaseRaycaster::OnEnable()
{
    // Handles that no longer resolve are dropped first, so the list does not grow with destroyed
    // ray casters; erasing keeps the order of the rest.
    std::erase_if(Listed(), [](const Handle<BaseRaycaster>& held) { return held.Get() == nullptr; });
    Listed().emplace_back(this);
}

void BaseRaycaster::OnDisable(DisableReason /*reason*/)
{
    std::erase_if(Listed(), [this](const Handle<BaseRaycaster>& held)
                  { return held.Get() == nullptr || held.Get() == this; });
}

} // namespace Ostrel::Events

namespace Ostrel::UI
{

void GraphicRaycaster::Raycast(const Vector2& screenPosition,
                               std::vector<Events::RaycastResult>& resultAppendList)
{
    Canvas* canvas = GetSceneObject()->GetComponent<Canvas>();
    if (canvas == nullptr || !canvas->Enabled())
        return;
    int depth = 0;
    for (Graphic* graphic : GetSceneObject()->GetComponentsInChildren<Graphic>())
    {
        // Counted before any test, so skipped graphics still take a number: if the second of three
        // is inactive, the hits carry depths 1 and 3.
        ++depth;
        // A graphic under a nested enabled canvas fails the last test, while one under a disabled
        // nested canvas still counts as this canvas's.
        if (!graphic->IsActive() || !graphic->RaycastTarget() || graphic->GetCanvas() != canvas)
            continue;
        const RectLayoutTransform* rect = graphic->GetRectTransform();
        if (rect == nullptr || !RectLayoutUtility::RectangleContainsScreenPoint(*rect, screenPosition))
            continue;
        if (!PassesRaycastFilters(*graphic->GetSceneObject(), screenPosition, EventCamera()))
            continue;
        Events::RaycastResult hit;
        hit.sceneObject = graphic->GetSceneObject();
        hit.module = this;
        // The position in the caller's list, which may already hold hits: after four earlier ones,
        // the first hit here gets index 4.
        hit.index = static_cast<int>(resultAppendList.size());
        hit.depth = depth;
        hit.sortingOrder = canvas->EffectiveSortingOrder();
        hit.screenPosition = screenPosition;
        resultAppendList.push_back(hit);
    }
}

Camera* GraphicRaycaster::EventCamera() const
{
    const Canvas* canvas = GetSceneObject()->GetComponent<Canvas>();
    if (canvas == nullptr || canvas->GetRenderMode() == RenderMode::ScreenSpaceOverlay)
        return nullptr;
    return canvas->WorldCamera();
}

} // namespace Ostrel::UI
