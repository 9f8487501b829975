// TrailMove and TrailMovement: objects that follow the first touch. TrailMove
// places its own object under the pointer in its canvas and deactivates it
// when the touch ends; TrailMovement keeps another object active only while
// a touch exists and puts it at the touch's (or the mouse's) world point
// under the main camera, at z 0. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

class TrailMove : public LuaOstrelEventHandler
{
public:
    TrailMove() = default;

    Ostrel::Canvas* MyCanvas() const { return myCanvas.Get(); }
    void SetMyCanvas(Ostrel::Canvas* canvas) { myCanvas = canvas; }

protected:
    void Update() override;

private:
    Ostrel::Handle<Ostrel::Canvas> myCanvas;
};

class TrailMovement : public Ostrel::Behaviour
{
public:
    TrailMovement() = default;

    Ostrel::Handle<Ostrel::SceneObject> obj;

protected:
    void Update() override;
};

KT_HOST_TYPE(TrailMove);
