// Ray casts, their order and clicks.
#include "platform/canvas/EventSystem.h"

#include "platform/canvas/EventHandlers.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

namespace Ostrel::Events
{

void EventSystem::RaycastAll(const Vector2& screenPosition, std::vector<RaycastResult>& raycastResults) const
{
    raycastResults.clear();
    for (BaseRaycaster* raycaster : BaseRaycaster::Raycasters())
        raycaster->Raycast(screenPosition, raycastResults);
    std::stable_sort(raycastResults.begin(), raycastResults.end(),
                     [](const RaycastResult& a, const RaycastResult& b) {
                         return a.sortingOrder != b.sortingOrder ? a.sortingOrder > b.sortingOrder
                                                                 : a.depth > b.depth;
                     });
}

SceneObject* EventSystem::Click(const Vector2& screenPosition)
{
    StandaloneInputModule* module = GetSceneObject()->GetComponent<StandaloneInputModule>();
    return module != nullptr && module->IsActive() ? module->ProcessClick(screenPosition) : nullptr;
}

SceneObject* StandaloneInputModule::ProcessClick(const Vector2& screenPosition)
{
    EventSystem* system = GetSceneObject()->GetComponent<EventSystem>();
    if (system == nullptr || !system->IsActive())
        return nullptr;
    std::vector<RaycastResult> hits;
    system->RaycastAll(screenPosition, hits);
    if (hits.empty())
        return nullptr;
    PointerEventData eventData;
    eventData.SetPosition(screenPosition);
    return ExecuteEvents::ExecuteHierarchyPointerClick(*hits.front().sceneObject, eventData);
}

} // namespace Ostrel::Events
