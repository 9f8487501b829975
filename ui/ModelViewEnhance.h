// ModelViewEnhance: mouse-wheel zoom of a model view's camera. When enabled
// it finds the view on its own object and that view's camera (unless set)
// and starts at the largest distance; after the frame's updates each wheel
// movement moves the camera along the view's offset, wheel x 3 nearer or
// farther, kept between the two limits. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace Ostrel
{
class Camera;
} // namespace Ostrel

namespace Ostrel::UI
{

class ModelView;

class ModelViewEnhance : public Behaviour
{
public:
    ModelViewEnhance() = default;

    float MaxCarmeraDistance() const { return m_maxCameraDistance; }
    void SetMaxCarmeraDistance(float distance) { m_maxCameraDistance = distance; }
    float MinCarmeraDistance() const { return m_minCameraDistance; }
    void SetMinCarmeraDistance(float distance) { m_minCameraDistance = distance; }
    float CurrentDistance() const { return m_currentDistance; }

    // Makes the class known to object templates ("MaxCarmeraDistance",
    // "MinCarmeraDistance").
    static void RegisterTemplateType();

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    Handle<Camera> m_camera;
    Handle<ModelView> m_modelView;
    float m_maxCameraDistance = 2.3f;
    float m_minCameraDistance = 0.5f;
    float m_currentDistance = 0.5f;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::ModelViewEnhance);
