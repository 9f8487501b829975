// The touch-trail followers and TrailMove's bound class.
#include "ui/TrailMove.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Transform.h"

#include <stdexcept>

void TrailMove::Update()
{
    if (Ostrel::Input::TouchCount() < 1)
        return;
    const Ostrel::Touch& touch = Ostrel::Input::GetTouch(0);
    if (touch.phase == Ostrel::TouchPhase::Ended)
    {
        GetSceneObject()->SetActive(false);
        return;
    }
    if (myCanvas.Get() == nullptr)
        SetMyCanvas(GetSceneObject()->GetComponentInParent<Ostrel::Canvas>());
    Ostrel::Canvas* canvas = myCanvas.Get();
    if (canvas == nullptr)
        return;
    const auto* rect = dynamic_cast<const Ostrel::RectLayoutTransform*>(canvas->GetTransform());
    Ostrel::Vector3 world;
    if (rect != nullptr && Ostrel::RectLayoutUtility::ScreenPointToWorldPointInRectangle(
                               *rect, touch.position, canvas->WorldCamera(), world))
        GetTransform()->SetPosition(world);
}

void TrailMovement::Update()
{
    Ostrel::SceneObject* follower = obj.Get();
    if (follower == nullptr)
        return;
    const bool touched = Ostrel::Input::TouchCount() > 0;
    follower->SetActive(touched);
    if (!touched)
        return;
    const Ostrel::RuntimePlatform platform = Ostrel::Application::Platform();
    const bool mobile =
        platform == Ostrel::RuntimePlatform::Android || platform == Ostrel::RuntimePlatform::IPhonePlayer;
    Ostrel::Vector3 screen = Ostrel::Input::MousePosition();
    if (mobile)
    {
        const Ostrel::Vector2& position = Ostrel::Input::GetTouch(0).position;
        screen = Ostrel::Vector3(position.x, position.y, 0.0f);
    }
    const Ostrel::Camera* camera = Ostrel::Camera::Main();
    if (camera == nullptr)
        return;
    const Ostrel::Vector3 world = camera->ScreenToWorldPoint(screen);
    follower->GetTransform()->SetPosition(Ostrel::Vector3(world.x, world.y, 0.0f));
}

namespace
{

using Ostrel::TemplateComponents;

void ConfigureTrailMove(Ostrel::Component& component, const TemplateComponents::Properties& properties,
                        const Ostrel::TemplateContext& context)
{
    auto& move = static_cast<TrailMove&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "myCanvas")
            move.SetMyCanvas(context.ComponentAt<Ostrel::Canvas>(key, value));
        else if (key == "enabled")
            move.SetEnabled(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown TrailMove setting " + key);
    }
}

void ConfigureTrailMovement(Ostrel::Component& component, const TemplateComponents::Properties& properties,
                            const Ostrel::TemplateContext& context)
{
    auto& movement = static_cast<TrailMovement&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "obj")
            movement.obj = Ostrel::Handle<Ostrel::SceneObject>(context.Object(key, value));
        else if (key == "enabled")
            movement.SetEnabled(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown TrailMovement setting " + key);
    }
}

} // namespace

void TrailMove::RegisterTemplateTypes()
{
    TemplateComponents::Register("TrailMove", Ostrel::ComponentType::Of<TrailMove>(), &ConfigureTrailMove);
    TemplateComponents::Register("TrailMovement", Ostrel::ComponentType::Of<TrailMovement>(),
                                 &ConfigureTrailMovement);
}

KT_BIND_CLASS(TrailMove, LuaOstrelEventHandler, "TrailMove", true,
              LuaBind::Property<&TrailMove::MyCanvas, &TrailMove::SetMyCanvas>("MyCanvas"));
