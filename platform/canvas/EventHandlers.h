// The handler interfaces through which the event system delivers pointer
// events to components, and ExecuteEvents, which finds and calls them: on
// an object, the active and enabled components that implement the
// interface; up the hierarchy, the first object that has one.
#pragma once

#include "platform/engine/EventData.h"

namespace Ostrel
{
class SceneObject;
}

namespace Ostrel::Events
{

class IEventSystemHandler
{
public:
    virtual ~IEventSystemHandler() = default;
};

class IPointerClickHandler : public virtual IEventSystemHandler
{
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class ExecuteEvents
{
public:
    // Calls every handler of target; false when it has none.
    static bool ExecutePointerClick(SceneObject& target, PointerEventData& eventData);
    // The object that took the click, from target up; null when none did.
    static SceneObject* ExecuteHierarchyPointerClick(SceneObject& target, PointerEventData& eventData);
};

} // namespace Ostrel::Events
