// KTObjectTimer: the component of scene objects that need timers but no
// world object. It holds an update list, ticked in its every-frame step, and
// a late list, ticked in its late step; each is made and registered with the
// own scene object when its first timer is added, and cleared and
// unregistered when the component is destroyed (not while the application
// quits). Main thread only.
#pragma once

#include "host/KTTimerList.h"
#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"

#include <memory>

class KTObjectTimer : public Ostrel::Behaviour
{
public:
    // Binds the Lua object (a registry reference). A second binding logs
    // "LuaError: set ObjRef only once", releases the old reference and takes
    // the new one.
    void InitObjRef(int ObjRef);
    int GetLuaKTObjectRef() const { return m_LuaKTObject; }

    // Adds to the late list when late, else to the update list, on the
    // unscaled clock when bUnscale; returns the id.
    int AddTimer(float ttl, bool bOnce, int cb, int cbparam, bool late, bool bUnscale);
    // Act on whichever list holds the id; nothing when neither does.
    void RemoveTimer(int id);
    void ResetTimer(int id);

    // The game-stop reset.
    static void ClearStaticState() { m_isQuiting = false; }

    // The lists, null until their first timer.
    KTTimerList* TimerList() const { return m_TimerList.get(); }
    KTTimerList* LateTimerList() const { return m_LateTimerList.get(); }

protected:
    void Update() override;
    void LateUpdate() override;
    void OnApplicationQuit() override { m_isQuiting = true; }
    void OnDestroy() override;

private:
    int m_LuaKTObject = KTTimerList::NoRef;
    // Kept until the component's memory goes, so that a callback destroying
    // the object at once never frees a list under its running pass.
    std::unique_ptr<KTTimerList> m_TimerList;
    std::unique_ptr<KTTimerList> m_LateTimerList;
    Ostrel::Transform* m_Trans = nullptr;

    static inline bool m_isQuiting = false;
};

KT_HOST_TYPE(KTObjectTimer);
