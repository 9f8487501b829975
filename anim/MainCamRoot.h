// MainCamRoot: the main camera rig, made once on demand: a root
// "MainCameraRoot" holding "Camera" at (0, 0, -10), an orthographic camera
// (size 5.4, far plane 50, sky box clear, every layer but "UI") with a 2D
// physics ray caster so that UI events reach 2D colliders it sees. The
// references are static state, cleared when the game stops. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/SceneObject.h"

class MainCamRoot
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge.
    virtual ~MainCamRoot() = default;

    // Builds the rig unless its root still exists.
    static void Init();
    // Forgets the root only; a later Init builds a new rig. The camera
    // references stay until ClearStaticState.
    static void Release();
    static Ostrel::SceneObject* GetMainCameraObj();
    static Ostrel::Camera* GetmainCamera();
    static void ClearStaticState();
};

KT_HOST_TYPE(MainCamRoot);
