// The timer-only component of scene objects.
#include "world/KTObjectTimer.h"

#include "host/LuaRegistryRelease.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "util/StopGameCleaner.h"

#include <exception>

namespace
{
// Runs Lua timers for a scene object through two separate lists, one ticked in Update and one in
// LateUpdate. Adding a timer picks the list, while removing and resetting by id ask both.
// Destruction releases the bound Lua object and retires the lists, unless the application is
// quitting.
const bool s_registeredReset = StopGameCleaner::Register(&KTObjectTimer::ClearStaticState);
} // namespace

void KTObjectTimer::InitObjRef(int ObjRef)
{
    if (m_LuaKTObject != KTTimerList::NoRef)
    {
        // Released before the member is overwritten, as the old reference number would otherwise
        // be lost and its registry entry never freed.
        ReleaseLuaRegistryRef(m_LuaKTObject);
        Ostrel::EngineLog::LogError("LuaError: set ObjRef only once");
    }
    m_LuaKTObject = ObjRef;
    m_Trans = GetTransform();
}

int KTObjectTimer::AddTimer(float ttl, bool bOnce, int cb, int cbparam, bool late, bool bUnscale)
{
    // The chosen member itself is passed, so that the list can be made in it on first use.
    KTTimerList& list = KTTimerList::ForOwner(late ? m_LateTimerList : m_TimerList, GetSceneObject());
    return list.AddTimer(ttl, bOnce, cb, cbparam, bUnscale);
}

void KTObjectTimer::RemoveTimer(int id)
{
    // Ids are unique across lists: at most one of them holds it.
    if (m_TimerList)
        m_TimerList->RemoveTimer(id);
    if (m_LateTimerList)
        m_LateTimerList->RemoveTimer(id);
}

void KTObjectTimer::ResetTimer(int id)
{
    if (m_TimerList)
        m_TimerList->ResetTimer(id);
    if (m_LateTimerList)
        m_LateTimerList->ResetTimer(id);
}

void KTObjectTimer::Update()
{
    KTTimerList::TickLogged(m_TimerList.get());
}

void KTObjectTimer::LateUpdate()
{
    KTTimerList::TickLogged(m_LateTimerList.get());
}

void KTObjectTimer::OnDestroy()
{
    (void)s_registeredReset;
    // The flag is static, so one quit notice holds for every instance until ClearStaticState
    // resets it.
    if (m_isQuiting)
        return;
    try
    {
        ReleaseLuaRegistryRef(m_LuaKTObject);
        // Back to unbound, so the released reference cannot be released a second time through this
        // member.
        m_LuaKTObject = KTTimerList::NoRef;
        for (KTTimerList* list : {m_TimerList.get(), m_LateTimerList.get()})
        {
            if (list == nullptr)
                continue;
            // The list is emptied and unregistered but not freed here, because a timer callback
            // may be destroying this object while that list is still running its pass.
            list->Clear();
            KTTimerList::UnregisterTimerList(list);
        }
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
    }
}

KT_BIND_CLASS(KTObjectTimer, Ostrel::Behaviour, "KTObjectTimer", true,
              LuaBind::Method<&KTObjectTimer::InitObjRef>("InitObjRef"),
              LuaBind::Method<&KTObjectTimer::GetLuaKTObjectRef>("GetLuaKTObjectRef"),
              LuaBind::Method<&KTObjectTimer::AddTimer>("AddTimer"),
              LuaBind::Method<&KTObjectTimer::RemoveTimer>("RemoveTimer"),
              LuaBind::Method<&KTObjectTimer::ResetTimer>("ResetTimer"),
              LuaBind::StaticMethod<&KTObjectTimer::ClearStaticState>("ClearStaticState"));
