// KTUIFingerSimulateManager and KTUIFingerSimulate: simulated fingers, a
// debugging aid. The manager (one, on the entry's scene object, which the
// host hands in through SetHostObjectHook) keeps small draggable markers on
// a screen overlay "Canvas"; every frame each marker that is on, or has just
// been switched off or closed, is published to InputEx as a simulated touch
// (Began on its first frame on, Moved while on, Ended once off or until a
// closed marker is released on its second frame after closing). A marker
// comes from the template "Arts/Res/UIPrefab/UI_Finger_Simulate.prefab.rzbext",
// whose children "ToggleEnable" (a toggle: on or off), "Button" (a button:
// close) and "State" (a text: "ON" or "OFF") it needs. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector2.h"

#include <functional>
#include <map>

enum class FingerOnOffChange : int
{
    NONE_CHANGE = 0,
    CHANGE_TO_ENABLE = 1,
    CHANGE_TO_DISABLE = 2,
};

class KTUIFingerSimulate : public Ostrel::Behaviour, public Ostrel::Events::IDragHandler
{
public:
    int ID() const { return GetSceneObject()->GetInstanceId(); }

    void Start() override;
    void Update() override;
    void OnDrag(Ostrel::Events::PointerEventData& eventData) override;

    void OnChoosedStateChange(bool isOn);
    void OnClose();
    // Deactivates the marker and has the manager forget it.
    void Release();
    // Released on the marker's second frame update from now, unless a
    // release is already counting down.
    void ReleaseOnNextUpdate();

    Ostrel::Vector2 position;
    FingerOnOffChange changedOnOff = FingerOnOffChange::NONE_CHANGE;
    bool isEnabled = false;
    bool isToDelete = false;
    int timeToDeleteOnUpdate = -1;

private:
    void TakePosition();

    Ostrel::Handle<Ostrel::RectLayoutTransform> m_uiRctTransform;
};

class KTUIFingerSimulateManager : public Ostrel::Behaviour
{
public:
    static constexpr const char* kTemplatePath = "Arts/Res/UIPrefab/UI_Finger_Simulate.prefab.rzbext";

    // The manager on the host's object, added on first use; null while the
    // host has none. Makes the overlay again whenever it is missing.
    static KTUIFingerSimulateManager* Instance();
    using HostObjectHook = std::function<Ostrel::SceneObject*()>;
    static void SetHostObjectHook(HostObjectHook hook) { s_hostObject = std::move(hook); }

    // A marker at the screen point; std::runtime_error, recording nothing,
    // when the template does not load. Answers true.
    bool NewFinger(float posX, float posY);
    void OnDeleteFinger(int id);
    // Publishes the markers to InputEx (also done every frame).
    void UpdateSimuTouches();
    bool IsCanvasExists() const { return m_canvas.Get() != nullptr; }
    int FingerCount() const { return static_cast<int>(m_dicFingers.size()); }

    void Update() override;

    // Destroys the overlay and the manager and forgets the instance.
    static void ClearStaticState();

private:
    struct FingerSimulate
    {
        Ostrel::Handle<Ostrel::SceneObject> uiFinger;
    };

    void InitCanvas();
    void DeleteSelfCanvasIfEmpty();

    Ostrel::Handle<Ostrel::SceneObject> m_canvas;
    std::map<int, FingerSimulate> m_dicFingers;
    static inline Ostrel::Handle<KTUIFingerSimulateManager> m_instance;
    static inline HostObjectHook s_hostObject;
};

KT_HOST_TYPE(KTUIFingerSimulateManager);
