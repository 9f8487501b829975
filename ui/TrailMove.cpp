// Following the first touch.
#include "ui/TrailMove.h"

#include "luabridge/LuaBind.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"

using namespace Ostrel;

// Two per-frame followers put an object at the first touch. TrailMove projects the touch onto the
// rectangle of its parent canvas and switches its own scene object off when the touch ends.
// TrailMovement instead shows or hides a separate object and places it through the main camera.
void TrailMove::Update()
{
    if (Input::TouchCount() < 1)
        return;
    const Touch& touch = Input::GetTouch(0);
    if (touch.phase == TouchPhase::Ended)
    {
        GetSceneObject()->SetActive(false);
        return;
    }
    // The parent search runs only while the handle yields nothing, so a canvas already set is
    // kept.
    if (myCanvas.Get() == nullptr)
        myCanvas = GetSceneObject()->GetComponentInParent<Canvas>();
    const Canvas* canvas = myCanvas.Get();
    const auto* rect =
        canvas != nullptr ? dynamic_cast<const RectLayoutTransform*>(canvas->GetTransform()) : nullptr;
    Vector3 world;
    // Without a canvas rectangle, or when the projection fails, the object stays where it was.
    if (rect != nullptr && RectLayoutUtility::ScreenPointToWorldPointInRectangle(
                               *rect, touch.position, canvas->WorldCamera(), world))
        GetTransform()->SetPosition(world);
}

void TrailMovement::Update()
{
    SceneObject* follower = obj.Get();
    if (follower == nullptr)
        return;
    const bool touched = Input::TouchCount() > 0;
    follower->SetActive(touched);
    if (!touched)
        return;
    const RuntimePlatform platform = Application::Platform();
    const bool mobile = platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer;
    const Vector3 screen = mobile
                               ? Vector3{Input::GetTouch(0).position.x, Input::GetTouch(0).position.y, 0.0f}
                               : Input::MousePosition();
    const Camera* camera = Camera::Main();
    // The follower is already active here, but keeps its old position.
    if (camera == nullptr)
        return;
    const Vector3 world = camera->ScreenToWorldPoint(screen);
    // Depth is forced to 0, whatever z the camera conversion returned.
    follower->GetTransform()->SetPosition({world.x, world.y, 0.0f});
}

KT_BIND_CLASS(TrailMove, LuaOstrelEventHandler, "TrailMove", true,
              LuaBind::Property<&TrailMove::MyCanvas, &TrailMove::SetMyCanvas>("MyCanvas"));
