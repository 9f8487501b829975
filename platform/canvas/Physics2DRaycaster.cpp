// The 2D physics ray caster of a camera.
#include "platform/canvas/Physics2DRaycaster.h"

#include "platform/canvas/Camera.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::Events
{

void Physics2DRaycaster::Raycast(const Vector2& /*screenPosition*/,
                                 std::vector<RaycastResult>& /*resultAppendList*/)
{
}

Camera* Physics2DRaycaster::EventCamera() const
{
    return GetSceneObject()->GetComponent<Camera>();
}

int Physics2DRaycaster::FinalEventMask() const
{
    const Camera* camera = EventCamera();
    return camera != nullptr ? camera->CullingMask() & m_eventMask : m_eventMask;
}

} // namespace Ostrel::Events
