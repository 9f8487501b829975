// The timer lists: adding, removing, re-arming and the pass that calls the
// due timers.
#include "host/KTTimerList.h"

#include "host/EntryPoint.h"
#include "host/LuaRegistryRelease.h"
#include "host/OstrelDebugHelper.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{
// Floor for a timer's interval: a requested ttl of 0 or -2 is stored as 0.001.
constexpr float kMinTtl = 0.001f;

// A stored timer owns both registry references, so each must be released exactly once when the
// timer goes.
void ReleaseTimerRefs(const KTTimerList::Timer& tm)
{
    ReleaseLuaRegistryRef(tm.callback);
    ReleaseLuaRegistryRef(tm.cbparam);
}
} // namespace

// A timer's end time must be set and compared on the same clock, so its bUnscale flag is passed
// here whenever it is armed.
float KTTimerList::ClockNow(bool bUnscale)
{
    return bUnscale ? EntryPoint::UnscaledCurTime() : EntryPoint::CurTime();
}

int KTTimerList::AddTimer(float ttl, bool bOnce, int cb, int cbparam, bool bUnscale)
{
    // Thrown before anything is stored, so neither reference has been taken over or released.
    if (cb < 0)
        throw std::invalid_argument("AddTimer, cb is wrong");
    Timer tm;
    tm.id = _uniqueid++;
    tm.ttl = std::max(ttl, kMinTtl);
    tm.end_time = tm.ttl + ClockNow(bUnscale);
    tm.callback = cb;
    tm.cbparam = cbparam;
    tm.bOnce = bOnce;
    tm.bUnscale = bUnscale;
    // A pass holds references and indexes into m_List, and appending could move its storage. New
    // timers wait in m_TempList and enter the list and total_count in FinishPass.
    if (m_bTick)
    {
        m_TempList.push_back(tm);
    }
    else
    {
        m_List.push_back(tm);
        ++total_count;
    }
    return tm.id;
}

void KTTimerList::RemoveTimer(int id)
{
    // Erasing now would shift the indexes the running pass uses. The noted id is enough to stop
    // the timer from being called later in the pass; FinishPass does the removal.
    if (m_bTick)
    {
        m_TempDelList.push_back(id);
        return;
    }
    Timer tm;
    const int index = InnerFindTimer(id, tm);
    // An unknown id is ignored. This covers a one-shot timer that removes itself in its callback:
    // FinishPass has already erased it when the id is looked up.
    if (index < 0)
        return;
    ReleaseTimerRefs(tm);
    m_List.erase(m_List.begin() + index);
    --total_count;
}

void KTTimerList::ResetTimer(int id)
{
    for (Timer& tm : m_List)
    {
        if (tm.id == id)
        {
            // Starts a full interval from now. Inside the timer's own callback this has no lasting
            // effect, since InnerTick re-arms or retires the timer afterwards.
            tm.end_time = tm.ttl + ClockNow(tm.bUnscale);
            return;
        }
    }
}

void KTTimerList::Clear()
{
    if (m_List.empty())
        return;
    // During a pass, fired one-shot timers still stand in m_List with their
    // references released and their count already taken off.
    for (const Timer& tm : m_List)
    {
        if (tm.callback == NoRef)
            continue;
        --total_count;
        ReleaseTimerRefs(tm);
    }
    m_List.clear();
}

int KTTimerList::InnerFindTimer(int id, Timer& tm) const
{
    const auto it = std::find_if(m_List.begin(), m_List.end(), [id](const Timer& t) { return t.id == id; });
    if (it == m_List.end())
    {
        tm = Timer{};
        return -1;
    }
    tm = *it;
    return static_cast<int>(it - m_List.begin());
}

// The function is pushed twice: the call consumes the copy and its argument, and the original
// stays below. Success therefore leaves one value to pop, failure two, the original and the error.
void KTTimerList::CallTimer(LuaState& lua, lua_State* L, int callback, int cbparam)
{
    LuaDLL::lua_getref(L, callback);
    LuaDLL::lua_pushvalue(L, -1);
    // Without a parameter the callback still receives one argument, nil, which matches the fixed
    // argument count of the call.
    if (cbparam == NoRef)
        LuaDLL::lua_pushnil(L);
    else
        LuaDLL::lua_getref(L, cbparam);
    if (lua.PCallWithFunctionInfo(1, 0))
    {
        LuaDLL::lua_pop(L, 1);
        return;
    }
    // Read while the error value is still on the stack. A failing callback is logged instead of
    // thrown, so the pass continues with the other timers.
    const KTString error = LuaDLL::lua_tostring(L, -1);
    LuaDLL::lua_pop(L, 2);
    Ostrel::EngineLog::LogError("LuaError: " + TextOrEmpty(error));
}

void KTTimerList::InnerTick()
{
    if (m_List.empty())
        return;
    // Both clocks are read once, so every timer in the pass is compared with the same instants
    // however long the callbacks take.
    const float scaledNow = ClockNow(false);
    const float unscaledNow = ClockNow(true);
    // Most passes find nothing due (every world object ticks its list each
    // frame): then there is nothing to call and nothing to finish.
    if (!m_bTick && m_TempList.empty() && m_TempDelList.empty() &&
        std::none_of(m_List.begin(), m_List.end(),
                     [&](const Timer& tm) {
                         return tm.callback != NoRef &&
                                tm.end_time <= (tm.bUnscale ? unscaledNow : scaledNow);
                     }))
        return;
    // Without a Lua state nothing is called, but due timers are still re-armed or retired below.
    LuaState* lua = wLua::L.get();
    lua_State* L = lua != nullptr ? lua->L() : nullptr;
    m_bTick = true;
    std::vector<int> toDel;
    // Borrows an emptied vector to reuse its memory. The cache is a stack, so a pass of another
    // list started from a callback takes a vector of its own.
    if (!s_ToDelListCache.empty())
    {
        toDel = std::move(s_ToDelListCache.back());
        s_ToDelListCache.pop_back();
    }
    const std::size_t n = m_List.size();
    // A callback may clear the list under the pass: the bound is read anew.
    // Nothing is appended to m_List during the pass, so its storage stays.
    for (std::size_t i = 0; i < n && i < m_List.size(); ++i)
    {
        const Timer& tm = m_List[i];
        // A retired timer keeps its slot until FinishPass, and its released references must not be
        // called.
        if (tm.callback == NoRef)
            continue;
        const float now = tm.bUnscale ? unscaledNow : scaledNow;
        if (tm.end_time > now)
            continue;
        // Skips timers that an earlier callback in this pass has asked to remove.
        if (!m_TempDelList.empty() &&
            std::find(m_TempDelList.begin(), m_TempDelList.end(), tm.id) != m_TempDelList.end())
            continue;
        // Copied before the call, because a callback that clears the list destroys the element tm
        // refers to.
        const int callback = tm.callback;
        const int cbparam = tm.cbparam;
        if (lua != nullptr)
            CallTimer(*lua, L, callback, cbparam);
        // The callback cleared the list, and Clear has already released the references; going on
        // would touch a missing element and release them twice.
        if (i >= m_List.size())
            break;
        Timer& stored = m_List[i];
        if (stored.bOnce)
        {
            ReleaseLuaRegistryRef(callback);
            ReleaseLuaRegistryRef(cbparam);
            // NoRef marks the slot as finished, so Clear neither releases its references nor
            // lowers total_count again.
            stored.callback = NoRef;
            stored.cbparam = NoRef;
            toDel.push_back(static_cast<int>(i));
            --total_count;
        }
        else
        {
            // Counted from this pass, not from the missed end time: a timer with ttl 1 due at 10.0
            // and called at 10.3 is next due at 11.3. Missed intervals are not made up.
            stored.end_time = now + stored.ttl;
        }
    }
    FinishPass(toDel);
}

void KTTimerList::FinishPass(std::vector<int>& toDel)
{
    // The indexes were collected in ascending order and are erased from the back. With 1 and 3,
    // erasing 1 first would move the other timer to 2.
    for (auto it = toDel.rbegin(); it != toDel.rend(); ++it)
    {
        // The list may have been cleared after an index was noted.
        if (static_cast<std::size_t>(*it) < m_List.size())
            m_List.erase(m_List.begin() + *it);
    }
    toDel.clear();
    // The cleared vector keeps its capacity for the next pass that borrows it.
    s_ToDelListCache.push_back(std::move(toDel));

    m_bTick = false;
    // Waiting timers join before the removals run, so a timer both added and removed during the
    // pass is found and its references are released.
    m_List.insert(m_List.end(), m_TempList.begin(), m_TempList.end());
    total_count += static_cast<std::int32_t>(m_TempList.size());
    m_TempList.clear();

    // RemoveTimer may not add to m_TempDelList now that the pass is over.
    for (int id : m_TempDelList)
        RemoveTimer(id);
    m_TempDelList.clear();
}

std::string KTTimerList::GetDebugInfo(const Ostrel::Handle<Ostrel::SceneObject>& owner,
                                      std::map<std::string, int>& callbackCountMap) const
{
    std::ostringstream text;
    text << OstrelDebugHelper::FormatSceneObjectPath(owner) << ": \n";
    for (const Timer& tm : m_List)
    {
        const KTString info = wLua::L ? wLua::L->GetRegistryFunctionInfo(tm.callback) : nullptr;
        const std::string description = TextOrEmpty(info);
        text << "  id: " << tm.id << ", ttl: " << tm.ttl << ", end_time: " << tm.end_time
             << ", once: " << (tm.bOnce ? "True" : "False") << ", cb: " << description << "\n";
        // The caller's map is shared between lists, so the same callback description in two lists
        // counts as 2.
        ++callbackCountMap[description];
    }
    return text.str();
}

std::string KTTimerList::GetAllDebugInfo()
{
    std::map<std::string, int> callbackCountMap;
    std::string text;
    for (const auto& [list, owner] : s_instanceMap)
    {
        if (owner)
            text += list->GetDebugInfo(owner, callbackCountMap);
    }
    text += "------------------------------\n-- duplicated callbacks: \n";
    for (const auto& [description, count] : callbackCountMap)
    {
        if (count >= 2)
            text += "  " + description + " = " + std::to_string(count) + "\n";
    }
    return text;
}

KTTimerList& KTTimerList::ForOwner(std::unique_ptr<KTTimerList>& list, Ostrel::SceneObject* owner)
{
    if (!list)
    {
        list = std::make_unique<KTTimerList>();
        // Registration happens only at creation; on later calls the owner argument is not used.
        RegisterTimerList(list.get(), owner);
    }
    return *list;
}

KTTimerList& KTTimerList::ForOwner(std::optional<KTTimerList>& list, Ostrel::SceneObject* owner)
{
    if (!list)
    {
        list.emplace();
        // The registered address lies inside the optional, so the object holding it must not be
        // moved while it is registered.
        RegisterTimerList(&*list, owner);
    }
    return *list;
}

void KTTimerList::TickLogged(KTTimerList* list)
{
    if (list == nullptr)
        return;
    // An exception from the tick is logged here and does not reach the caller. A null list, one
    // not yet created, is simply skipped.
    try
    {
        list->Tick();
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
    }
}

void KTTimerList::RegisterTimerList(KTTimerList* list, Ostrel::SceneObject* owner)
{
    // The map stores the bare address, which GetAllDebugInfo dereferences, so the entry must be
    // erased before the list is destroyed. Registering an address again replaces its owner.
    s_instanceMap[list] = Ostrel::Handle<Ostrel::SceneObject>(owner);
}

void KTTimerList::UnregisterTimerList(KTTimerList* list)
{
    s_instanceMap.erase(list);
}

Ostrel::SceneObject* KTTimerList::RegisteredOwner(const KTTimerList* list)
{
    const auto it = s_instanceMap.find(list);
    return it == s_instanceMap.end() ? nullptr : it->second.Get();
}
