// Wheel zoom of a model view's camera.
#include "ui/ModelViewEnhance.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Transform.h"
#include "ui/ModelView.h"

#include <algorithm>
#include <stdexcept>

namespace Ostrel::UI
{

namespace
{

// Turns wheel movement into a distance and places the camera that far from its parent's origin,
// against the view's offset direction. Enabling has to come first, since it fills the handles and
// the start distance that the late update works from. Template settings and scripts set the limits
// through the same setters. An unknown template key throws, and the settings handled before it
// have been applied by then.
void ConfigureEnhance(Component& component, const TemplateComponents::Properties& properties)
{
    // Registration pairs this function with the ModelViewEnhance type, which is what makes the
    // unchecked cast hold.
    auto& enhance = static_cast<ModelViewEnhance&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "MaxCarmeraDistance")
            enhance.SetMaxCarmeraDistance(TemplateComponents::ToFloat(key, value));
        else if (key == "MinCarmeraDistance")
            enhance.SetMinCarmeraDistance(TemplateComponents::ToFloat(key, value));
        else if (key == "enabled")
            enhance.SetEnabled(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown ModelViewEnhance setting " + key);
    }
}

} // namespace

void ModelViewEnhance::RegisterTemplateType()
{
    TemplateComponents::Register("ModelViewEnhance", ComponentType::Of<ModelViewEnhance>(),
                                 &ConfigureEnhance);
}

void ModelViewEnhance::OnEnable()
{
    // The view is looked up before the camera because the camera is taken from it. Handles that
    // still resolve are kept when the component is enabled again.
    if (m_modelView.Get() == nullptr)
        m_modelView = GetSceneObject()->GetComponent<ModelView>();
    if (m_camera.Get() == nullptr && m_modelView.Get() != nullptr)
        m_camera = m_modelView->ViewCamera();
    // Each enabling goes back to the largest distance, but the camera itself moves only at the
    // next wheel movement.
    m_currentDistance = m_maxCameraDistance;
}

void ModelViewEnhance::LateUpdate()
{
    Camera* camera = m_camera.Get();
    if (camera == nullptr)
        return;
    const float wheel = Input::GetAxis("Mouse ScrollWheel");
    if (wheel == 0.0f)
        return;
    // A positive wheel value brings the camera nearer: 2.3 with a wheel of 0.1 becomes 2.0, and
    // 0.6 would become 0.3 but stops at 0.5. std::clamp needs the minimum not to exceed the
    // maximum, which the setters leave to their callers.
    m_currentDistance =
        std::clamp(m_currentDistance - wheel * 3.0f, m_minCameraDistance, m_maxCameraDistance);
    const ModelView* view = m_modelView.Get();
    // Without a view the direction is zero and the camera goes to its parent's origin. An offset
    // of (0, 0, 2) at distance 2 gives (0, 0, -2).
    const Vector3 direction = view != nullptr ? view->Offset().Normalized() : Vector3::Zero();
    camera->GetTransform()->SetLocalPosition(-direction * m_currentDistance);
}

} // namespace Ostrel::UI

using Ostrel::UI::ModelViewEnhance;

// A limit changed from a script takes effect at the next wheel movement, when the distance is
// clamped again.
KT_BIND_CLASS(
    ModelViewEnhance, Ostrel::Behaviour, "Ostrel.UI.ModelViewEnhance", true,
    LuaBind::Property<&ModelViewEnhance::MaxCarmeraDistance, &ModelViewEnhance::SetMaxCarmeraDistance>(
        "MaxCarmeraDistance"),
    LuaBind::Property<&ModelViewEnhance::MinCarmeraDistance, &ModelViewEnhance::SetMinCarmeraDistance>(
        "MinCarmeraDistance"));
