// Delivery of pointer events to handler components.
#include "platform/canvas/EventHandlers.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <vector>

namespace Ostrel::Events
{

bool ExecuteEvents::ExecutePointerClick(SceneObject& target, PointerEventData& eventData)
{
    // Taken first: a handler may change the object's components.
    std::vector<Handle<Behaviour>> handlers;
    for (Behaviour* behaviour : target.GetComponents<Behaviour>())
    {
        if (dynamic_cast<IPointerClickHandler*>(behaviour) != nullptr && behaviour->IsActiveAndEnabled())
            handlers.emplace_back(behaviour);
    }
    for (const Handle<Behaviour>& held : handlers)
    {
        if (Behaviour* behaviour = held.Get(); behaviour != nullptr && behaviour->IsActiveAndEnabled())
            dynamic_cast<IPointerClickHandler*>(behaviour)->OnPointerClick(eventData);
    }
    return !handlers.empty();
}

SceneObject* ExecuteEvents::ExecuteHierarchyPointerClick(SceneObject& target, PointerEventData& eventData)
{
    for (Transform* t = target.GetTransform(); t != nullptr; t = t->Parent())
    {
        if (ExecutePointerClick(*t->GetSceneObject(), eventData))
            return t->GetSceneObject();
    }
    return nullptr;
}

} // namespace Ostrel::Events
