// The two touch-trail followers. TrailMove puts its own UI object under the
// first touch, in the plane of its canvas, every frame while a touch
// exists, and deactivates the object when that touch ends; it takes drags
// (and does nothing with them), so they do not reach the elements beneath.
// TrailMovement keeps another object active exactly while a touch exists
// and puts it at the world point the main camera sees under the touch (on
// mobile platforms) or the mouse, at z 0. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel
{
class Canvas;
}

class TrailMove : public LuaOstrelEventHandler,
                  public Ostrel::Events::IBeginDragHandler,
                  public Ostrel::Events::IDragHandler,
                  public Ostrel::Events::IEndDragHandler
{
public:
    TrailMove() = default;

    // The canvas whose plane the object follows; the nearest canvas above
    // is taken when none is set.
    Ostrel::Canvas* MyCanvas() const { return myCanvas.Get(); }
    void SetMyCanvas(Ostrel::Canvas* canvas) { myCanvas = Ostrel::Handle<Ostrel::Canvas>(canvas); }

    void OnBeginDrag(Ostrel::Events::PointerEventData& /*eventData*/) override {}
    void OnDrag(Ostrel::Events::PointerEventData& /*eventData*/) override {}
    void OnEndDrag(Ostrel::Events::PointerEventData& /*eventData*/) override {}

    // Makes TrailMove ("myCanvas": a canvas of the template by path) and
    // TrailMovement ("obj": a node of the template) known to templates.
    static void RegisterTemplateTypes();

    Ostrel::Handle<Ostrel::Canvas> myCanvas;

protected:
    void Update() override;
};

class TrailMovement : public Ostrel::Behaviour
{
public:
    TrailMovement() = default;

    // The object that follows (none: nothing happens).
    Ostrel::Handle<Ostrel::SceneObject> obj;

protected:
    void Update() override;
};

KT_HOST_TYPE(TrailMove);
