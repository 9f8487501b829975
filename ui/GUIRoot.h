// GUIRoot: the one root of all UI, built once: "OGUIRoot" (kept across scene
// loads) with "Canvas" (a screen-space canvas filmed by the UI camera, its
// scaler expanding a 1920 x 1080 reference) and "Camera" (the orthographic
// UI camera, culling only the "UI" layer), and the root-level
// "EventSystem" with its standalone input module, an existing one reused.
// Its reset, registered with StopGameCleaner, destroys the root objects
// (the event system stays) and forgets them, so a restarted game builds
// one root again. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/EventSystem.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

class GUIRoot
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge.
    virtual ~GUIRoot() = default;

    static void Init() { OGUIPreCreate(); }
    // Builds the root unless its canvas stands.
    static void OGUIPreCreate();
    // Forgets the canvas only; a later Init builds a second root.
    static void Release() { m_oguiRoot = {}; }
    static void ClearStaticState();

    static Ostrel::SceneObject* GetOGUIRootObj() { return m_oguiRootObj.Get(); }
    static Ostrel::Canvas* GetOGUIRoot() { return m_oguiRoot.Get(); }
    static Ostrel::SceneObject* GetOGUICameraObj() { return m_oguiCameraObj.Get(); }
    static Ostrel::Camera* GetOGUICamera() { return m_oguiCamera.Get(); }
    static Ostrel::Events::EventSystem* GetOGUIEventSystem() { return m_oguiEventSystem.Get(); }

private:
    static inline Ostrel::Handle<Ostrel::Canvas> m_oguiRoot;
    // "Canvas", the parent of every dialog.
    static inline Ostrel::Handle<Ostrel::SceneObject> m_oguiRootObj;
    static inline Ostrel::Handle<Ostrel::SceneObject> m_oguiCameraObj;
    static inline Ostrel::Handle<Ostrel::Camera> m_oguiCamera;
    static inline Ostrel::Handle<Ostrel::Events::EventSystem> m_oguiEventSystem;
};

KT_HOST_TYPE(GUIRoot);
