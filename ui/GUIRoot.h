// GUIRoot: the one root of all UI: "OGUIRoot" (kept across scene loads) with
// its "Canvas" and "Camera" children, and the root-level "EventSystem". Only
// the objects stand so far; the canvas, camera and event-system components
// come with the UI work. Its reset, registered with StopGameCleaner, destroys
// them, so each start builds them again. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

class GUIRoot
{
public:
    // Builds the root once; nothing while it stands.
    static void Init();
    static Ostrel::SceneObject* GetOGUIRootObj() { return m_oguiRootObj.Get(); }
    static Ostrel::SceneObject* GetOGUICameraObj() { return m_oguiCameraObj.Get(); }
    static Ostrel::SceneObject* GetOGUIEventSystem() { return m_oguiEventSystem.Get(); }
    static void ClearStaticState();

private:
    // "Canvas", the parent of every dialog.
    static inline Ostrel::Handle<Ostrel::SceneObject> m_oguiRootObj;
    static inline Ostrel::Handle<Ostrel::SceneObject> m_oguiCameraObj;
    static inline Ostrel::Handle<Ostrel::SceneObject> m_oguiEventSystem;
};
