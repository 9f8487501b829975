// ObjectTimerAccess: the timers of a scene object as the "GameUtil" library
// reaches them. Timers added through the library live on the object's
// KTObjectTimer; the world-object component KTObjectComponent holds the
// timers of its bound class. Ids are unique across all lists, so removal and
// reset act on every list of the object and meet at most one timer.
// Main thread only.
#pragma once

#include "platform/engine/SceneObject.h"

#include <optional>

class ObjectTimerAccess
{
public:
    // Adds to the object's KTObjectTimer; nullopt when it has none.
    static std::optional<int> AddTimer(Ostrel::SceneObject& obj, float ttl, bool bOnce, int cb, int cbparam,
                                       bool late, bool bUnscale);
    // Removes or re-arms the id in the lists of the object's KTObjectTimer and
    // KTObjectComponent; false when the object has neither.
    static bool RemoveTimer(Ostrel::SceneObject& obj, int id);
    static bool ResetTimer(Ostrel::SceneObject& obj, int id);
};
