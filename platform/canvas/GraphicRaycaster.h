// Ray casters: the components that tell the event system which elements lie
// under a screen point. GraphicRaycaster, on a canvas, finds the active
// graphics of that canvas (not of canvases nested in it) that take rays
// and contain the point. The enabled ray casters are listed. A hit carries
// the sorting order of the graphic's canvas and its depth (its place in the
// canvas's hierarchy, later drawn above earlier); the hit object's layer is
// the caller's to read. Main thread only.
#pragma once

#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/EventData.h"
#include "platform/engine/Vector2.h"

#include <vector>

namespace Ostrel
{
class Camera;
class SceneObject;
} // namespace Ostrel

namespace Ostrel::Events
{

// Enabled ray casters on active objects are listed, in the order they
// were enabled.
class BaseRaycaster : public UIBehaviour
{
public:
    virtual void Raycast(const Vector2& screenPosition, std::vector<RaycastResult>& resultAppendList) = 0;
    // The camera that films what it casts against; null for a screen-space
    // overlay.
    virtual Camera* EventCamera() const = 0;

    static std::vector<BaseRaycaster*> Raycasters();

protected:
    BaseRaycaster() = default;
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;
};

} // namespace Ostrel::Events

namespace Ostrel::UI
{

class GraphicRaycaster : public Events::BaseRaycaster
{
public:
    GraphicRaycaster() = default;

    void Raycast(const Vector2& screenPosition,
                 std::vector<Events::RaycastResult>& resultAppendList) override;
    // Null for an overlay canvas or a screen-space canvas without a camera,
    // else the canvas's camera.
    Camera* EventCamera() const override;
};

} // namespace Ostrel::UI
