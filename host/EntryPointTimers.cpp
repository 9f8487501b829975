// The entry component's timer lists and their hooks in its frame steps.
#include "host/EntryPointTimers.h"

#include "host/EntryPoint.h"

// Keeps two static timer lists, which the entry component ticks through hooks that Attach fills
// in; adding picks one list, while removing, resetting and clearing go to both.
void EntryPointTimers::Attach(EntryPoint& entry)
{
    KTTimerList::RegisterTimerList(&m_TimerList, entry.GetSceneObject());
    KTTimerList::RegisterTimerList(&m_LateTimerList, entry.GetSceneObject());
    entry.m_onTickTimers = [] { m_TimerList.Tick(); };
    entry.m_onTickLateTimers = [] { m_LateTimerList.Tick(); };
}

int EntryPointTimers::AddTimer(float ttl, bool bOnce, int cb, int cbparam, bool late, bool bUnscale)
{
    KTTimerList& list = late ? m_LateTimerList : m_TimerList;
    return list.AddTimer(ttl, bOnce, cb, cbparam, bUnscale);
}

void EntryPointTimers::RemoveTimer(int id)
{
    // The id comes without the late flag it was added with, so both lists are asked.
    m_TimerList.RemoveTimer(id);
    m_LateTimerList.RemoveTimer(id);
}

void EntryPointTimers::ResetTimer(int id)
{
    m_TimerList.ResetTimer(id);
    m_LateTimerList.ResetTimer(id);
}

void EntryPointTimers::Clear()
{
    m_TimerList.Clear();
    m_LateTimerList.Clear();
}
