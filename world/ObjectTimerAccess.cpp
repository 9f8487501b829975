// The timers of a scene object as the "GameUtil" library reaches them.
#include "world/ObjectTimerAccess.h"

#include "world/KTObjectComponent.h"
#include "world/KTObjectTimer.h"

// Forwards timer calls to the components found on a scene object. Adding needs a KTObjectTimer and
// gives no id without one; none is created. Removing and resetting go to both KTObjectTimer and
// KTObjectComponent, whichever are present.
std::optional<int> ObjectTimerAccess::AddTimer(Ostrel::SceneObject& obj, float ttl, bool bOnce, int cb,
                                               int cbparam, bool late, bool bUnscale)
{
    KTObjectTimer* timer = obj.GetComponent<KTObjectTimer>();
    if (timer == nullptr)
        return std::nullopt;
    return timer->AddTimer(ttl, bOnce, cb, cbparam, late, bUnscale);
}

// True means that at least one of the two components exists, not that either knew the id.
bool ObjectTimerAccess::RemoveTimer(Ostrel::SceneObject& obj, int id)
{
    KTObjectTimer* timer = obj.GetComponent<KTObjectTimer>();
    KTObjectComponent* component = obj.GetComponent<KTObjectComponent>();
    if (timer != nullptr)
        timer->RemoveTimer(id);
    if (component != nullptr)
        component->RemoveTimer(id);
    return timer != nullptr || component != nullptr;
}

// The id is passed to both components, and the result has the same meaning as in RemoveTimer.
bool ObjectTimerAccess::ResetTimer(Ostrel::SceneObject& obj, int id)
{
    KTObjectTimer* timer = obj.GetComponent<KTObjectTimer>();
    KTObjectComponent* component = obj.GetComponent<KTObjectComponent>();
    if (timer != nullptr)
        timer->ResetTimer(id);
    if (component != nullptr)
        component->ResetTimer(id);
    return timer != nullptr || component != nullptr;
}
