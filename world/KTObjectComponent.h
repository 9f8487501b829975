// KTObjectComponent: the component of every world object that the scripts
// create. This part holds the object's timers: one list, made and registered
// with the own scene object at the first AddTimer, ticked at the start of the
// every-frame step, cleared and unregistered when the component is destroyed
// (not while the application quits). Main thread only.
#pragma once

#include "host/KTTimerList.h"
#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"

#include <memory>

class KTObjectComponent : public Ostrel::Behaviour
{
public:
    // Adds a scaled-time timer; returns its id.
    int AddTimer(float ttl, bool bOnce, int cb, int cbparam);
    // Nothing while the component has no list yet.
    void RemoveTimer(int id);
    void ResetTimer(int id);

    // The list, null until the first timer.
    KTTimerList* TimerList() const { return m_TimerList.get(); }

    // The game-stop reset of this part.
    static void ClearStaticState() { m_isQuiting = false; }

protected:
    void Update() override;
    void OnApplicationQuit() override { m_isQuiting = true; }
    void OnDestroy() override;

private:
    // Kept until the component's memory goes (see KTObjectTimer).
    std::unique_ptr<KTTimerList> m_TimerList;

    static inline bool m_isQuiting = false;
};

KT_HOST_TYPE(KTObjectComponent);
