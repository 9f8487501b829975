// KTTimerList: the timers of one owner (the entry component, a world object),
// each calling a Lua function after a delay, once or every time the delay has
// passed again. All lists share one id counter and one live-timer count.
//
// A pass (Tick) stays consistent while the callbacks it calls change the same
// list: timers added during the pass wait in m_TempList and join at its end,
// ids removed during the pass wait in m_TempDelList and are removed after it,
// a reset is made in place at once. Each timer fires at most once per pass.
//
// The two registry references of a timer belong to it and are released when
// it leaves m_List. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LuaState;
struct lua_State;

class KTTimerList
{
public:
    // The reference of a timer without a parameter.
    static constexpr int NoRef = -2;

    struct Timer
    {
        std::int32_t id = 0;
        float ttl = 0.0f;
        float end_time = 0.0f;
        std::int32_t callback = 0;
        std::int32_t cbparam = 0;
        bool bOnce = false;
        bool bUnscale = false;
    };

    KTTimerList() = default;
    KTTimerList(const KTTimerList&) = delete;
    KTTimerList& operator=(const KTTimerList&) = delete;

    // Adds a timer calling the registry function cb with the registry value
    // cbparam (NoRef: nil) after ttl seconds (at least 0.001) of the scaled
    // clock, or of the unscaled one with bUnscale; returns its id. Throws
    // std::invalid_argument "AddTimer, cb is wrong" for a negative cb.
    int AddTimer(float ttl, bool bOnce, int cb, int cbparam, bool bUnscale);
    // Removes the timer with this id; nothing when there is none.
    void RemoveTimer(int id);
    // Re-arms the timer with this id from now; nothing when there is none.
    void ResetTimer(int id);
    // One pass: calls every due timer through the Lua state's protected call.
    void Tick() { InnerTick(); }
    void InnerTick();
    // Drops every timer of m_List, releasing its references while the Lua
    // state exists.
    void Clear();
    // The index of the first timer with this id, copied into tm; or -1 with
    // tm zeroed.
    int InnerFindTimer(int id, Timer& tm) const;

    // Debug text: the owner's path and ": ", then a line per timer
    // ("  id: .., ttl: .., end_time: .., once: True|False, cb: ..", the
    // callback's description); counts each description in callbackCountMap.
    std::string GetDebugInfo(const Ostrel::Handle<Ostrel::SceneObject>& owner,
                             std::map<std::string, int>& callbackCountMap) const;
    // The debug text of every registered list whose owner still exists, then
    // the callbacks used by two timers or more.
    static std::string GetAllDebugInfo();

    // Number of live timers.
    int Count() const { return static_cast<int>(m_List.size()); }

    // Timers in m_List of every list.
    static int TotalCount() { return total_count; }

    // The owner of each registered list (the debug listing's map).
    static void RegisterTimerList(KTTimerList* list, Ostrel::SceneObject* owner);
    static void UnregisterTimerList(KTTimerList* list);
    static Ostrel::SceneObject* RegisteredOwner(const KTTimerList* list);

    // For the components that own timer lists: the list, made and registered
    // for owner on first use; a tick of the list, if any, with an exception
    // logged so the frame goes on.
    static KTTimerList& ForOwner(std::unique_ptr<KTTimerList>& list, Ostrel::SceneObject* owner);
    // The same for a list held in place (no allocation of its own).
    static KTTimerList& ForOwner(std::optional<KTTimerList>& list, Ostrel::SceneObject* owner);
    static void TickLogged(KTTimerList* list);

private:
    static float ClockNow(bool bUnscale);
    static void CallTimer(LuaState& lua, lua_State* L, int callback, int cbparam);
    void FinishPass(std::vector<int>& toDel);

    std::vector<Timer> m_List;
    std::vector<Timer> m_TempList;
    std::vector<int> m_TempDelList;
    bool m_bTick = false;

    static inline std::int32_t _uniqueid = 1;
    static inline std::int32_t total_count = 0;
    static inline std::vector<std::vector<int>> s_ToDelListCache;
    static inline std::map<const KTTimerList*, Ostrel::Handle<Ostrel::SceneObject>> s_instanceMap;
};
