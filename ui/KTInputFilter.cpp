// The main filter: drags, taps on 3D colliders and the simulated-finger key.
#include "ui/KTInputFilter.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Physics.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "ui/InputEx.h"
#include "ui/InputType.h"
#include "ui/KTInputCtrl.h"
#include "ui/KTUIFingerSimulateManager.h"

// Reads the controller's first slot each tick and reports it to Lua as a drag or a tap, then looks
// at the Insert key. A Began frame only arms the drag flag; later frames with movement send drags,
// and an end without movement may become a tap, for which the main camera supplies the ray. Since
// it all rests on slots filled in the same frame, the controller has to fill them before this
// filter ticks.
Ostrel::Camera* KTInputFilter::Cam()
{
    return Ostrel::Camera::Main();
}

bool KTHPInputFilter::Tick(float /*deltaTime*/)
{
    UpdateToHandleInput();
    UpdateKeyboardInput();
    return true;
}

void KTHPInputFilter::UpdateToHandleInput()
{
    using Ostrel::TouchPhase;
    // Drags and taps are for exactly one touch; with two or more slots filled nothing is sent.
    if (Ctrl.TouchCount() != 1)
    {
        return;
    }
    const TouchState& slot = Ctrl.TouchStates[0];
    const Touch3& touch = slot.ThisTouch;
    InputType button = InputType::FingerTouch;
    // Off the desktop this mapping is skipped and the button stays FingerTouch, as it does on the
    // desktop for ids other than the three mouse ones.
    if (Ctrl.IsDesktop())
    {
        switch (touch.FingerId())
        {
        case -1:
            button = InputType::MouseLeft;
            break;
        case -2:
            button = InputType::MouseRight;
            break;
        case -3:
            button = InputType::MouseMiddle;
            break;
        default:
            break;
        }
    }
    const TouchPhase phase = touch.Phase();
    if (phase == TouchPhase::Began)
    {
        m_touchHasBegun = true;
        return;
    }
    if (m_touchHasBegun && slot.HasMoved)
    {
        // The last moving frame still sends its distance, with ended true, and disarms the flag so
        // that the next drag needs a new Began.
        const bool ended = phase == TouchPhase::Ended;
        if (ended)
        {
            m_touchHasBegun = false;
        }
        // Last minus current, so a move to the right is negative: from x 300 to x 320 gives -20.
        const double dx = slot.LastTouch.Position().x - touch.Position().x;
        KTInputCtrl::CallLuaGlobal("OnDragScreen",
                                   [dx, button, ended](lua_State* L)
                                   {
                                       LuaDLL::lua_pushnumber(L, dx);
                                       LuaDLL::lua_pushinteger(L, static_cast<int>(button));
                                       LuaDLL::lua_pushboolean(L, ended);
                                       return 3;
                                   });
        return;
    }
    // Movement without an armed drag is not a tap either.
    if (slot.HasMoved)
    {
        return;
    }
    // A tap needs an end without movement, a slot whose stored begin really was a Began touch, and
    // multi-touch switched off in the engine.
    if (phase != TouchPhase::Ended || slot.BeginTouch.Phase() != TouchPhase::Began ||
        Ostrel::Input::MultiTouchEnabled())
    {
        return;
    }
    const Ostrel::Camera* camera = Cam();
    if (camera == nullptr)
    {
        return;
    }
    const Ostrel::Vector2 position = touch.Position();
    Ostrel::RaycastHit hit;
    if (!Ostrel::Physics::Raycast(camera->ScreenPointToRay({position.x, position.y, 0.0f}), hit) ||
        hit.collider == nullptr)
    {
        return;
    }
    Ostrel::SceneObject* hitObject = hit.collider->GetSceneObject();
    // Layer 0 is left out, so colliders there never reach OnClickCollider.
    if (hitObject == nullptr || hitObject->Layer() < 1)
    {
        return;
    }
    KTInputCtrl::CallLuaGlobal("OnClickCollider",
                               [hitObject](lua_State* L)
                               {
                                   LuaStatic::AddSceneObject2Lua(L, hitObject);
                                   return 1;
                               });
}

void KTHPInputFilter::UpdateKeyboardInput()
{
    if (Ctrl.IsDesktop() || !InputEx::GetKey(Ostrel::KeyCode::Insert))
    {
        return;
    }
    const float now = Ostrel::Time::ScaledTime();
    // A finger made at time 10 allows the next one only after 12. The stored time starts at 0, so
    // the first also has to wait until the time is past 2.
    if (now - m_fFingerGenerateLastTime > 2.0f)
    {
        const Ostrel::Vector3 mouse = InputEx::MousePosition();
        KTUIFingerSimulateManager::Instance()->NewFinger(mouse.x, mouse.y);
        m_fFingerGenerateLastTime = now;
    }
}

KT_BIND_CLASS(KTHPInputFilter, HostObject, "KTHPInputFilter", true,
              LuaBind::Field<&KTHPInputFilter::MouseWheelDeltaMoveFactor>("MouseWheelDeltaMoveFactor"),
              LuaBind::Field<&KTHPInputFilter::ZoomTouchesMaxIntervalTime>("ZoomTouchesMaxIntervalTime"));
