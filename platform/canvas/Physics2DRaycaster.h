// Physics2DRaycaster: the ray caster that a camera carries so that the event
// system can hit the 2D colliders the camera films, limited to the layers of
// its event mask (all by default) that the camera also draws. The stand-in
// has no 2D physics: the caster takes part in the event system's list and
// reports its camera and masks, and finds nothing. Main thread only.
#pragma once

#include "platform/canvas/GraphicRaycaster.h"

namespace Ostrel::Events
{

class Physics2DRaycaster : public BaseRaycaster
{
public:
    Physics2DRaycaster() = default;

    // No 2D colliders exist here: nothing is appended.
    void Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& resultAppendList) override;
    // The camera of its own scene object, or null.
    Camera* EventCamera() const override;

    int EventMask() const { return m_eventMask; }
    void SetEventMask(int mask) { m_eventMask = mask; }
    // The event mask within the camera's culling mask; the event mask alone
    // without a camera.
    int FinalEventMask() const;

private:
    int m_eventMask = -1;
};

} // namespace Ostrel::Events
