// EntryPointTimers: the entry component's two timer lists, the update list
// (ticked in its main step, before the game core and Lua TickGame) and the
// late list (ticked after Lua LateTickGame). The lists live for the process;
// the game stop empties them. Main thread only.
#pragma once

#include "host/KTTimerList.h"

class EntryPoint;

class EntryPointTimers
{
public:
    // Registers both lists with the entry's scene object and fills the
    // entry's two timer hooks with their ticks.
    static void Attach(EntryPoint& entry);

    // Adds to the late list when late, else to the update list; returns the
    // id (see KTTimerList::AddTimer).
    static int AddTimer(float ttl, bool bOnce, int cb, int cbparam, bool late, bool bUnscale);
    // Applied to the update list, then to the late list.
    static void RemoveTimer(int id);
    static void ResetTimer(int id);
    // The game-stop reset: empties both lists.
    static void Clear();

    static KTTimerList& UpdateList() { return m_TimerList; }
    static KTTimerList& LateList() { return m_LateTimerList; }

private:
    static inline KTTimerList m_TimerList;
    static inline KTTimerList m_LateTimerList;
};
