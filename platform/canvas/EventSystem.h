// EventSystem: the UI package's dispatcher. The one enabled most recently is
// current. RaycastAll asks every active ray caster and sorts the hits
// topmost first: higher canvas sorting order first, then greater depth. Its
// input module turns pointer input into events; the standalone module
// takes a click at a screen point (press and release at one place): the
// topmost hit receives it, or the nearest of its ancestors that handles
// clicks. Main thread only.
#pragma once

#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"

#include <vector>

namespace Ostrel::Events
{

class BaseInputModule : public UIBehaviour
{
protected:
    BaseInputModule() = default;
};

class StandaloneInputModule : public BaseInputModule
{
public:
    StandaloneInputModule() = default;

    // The object that took the click, or null.
    SceneObject* ProcessClick(const Vector2& screenPosition);
};

class EventSystem : public UIBehaviour
{
public:
    EventSystem() = default;

    static EventSystem* Current() { return s_current.Get(); }
    static void SetCurrent(EventSystem* system) { s_current = system; }

    void RaycastAll(const Vector2& screenPosition, std::vector<RaycastResult>& raycastResults) const;
    // The standalone module on this object clicks; null without one or
    // when nothing took the click.
    SceneObject* Click(const Vector2& screenPosition);

protected:
    void OnEnable() override { s_current = this; }

private:
    static inline Handle<EventSystem> s_current;
};

} // namespace Ostrel::Events
