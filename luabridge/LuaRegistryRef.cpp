// Registry references: taking, pushing and releasing them, the state
// identity, the trace switch and the release of dropped wrappers on the main
// thread.
#include "luabridge/LuaRegistryRef.h"

#include "luabridge/HostStackTrace.h"
#include "luabridge/LuaDelegate.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/EngineLog.h"
#include "util/MainThreadTask.h"

#include <atomic>
#include <string>

// Ties a registry slot to the state it was taken in, so that a number from a closed state is never
// used on its successor. Init stamps the wrapper with the state's identity, and PushValue, Unref
// and ReleaseDropped compare that stamp with the state at hand before they touch the slot. The
// destructor posts plain values to the main thread, where ReleaseDropped does the Lua work.
KT_HOST_TYPE_INFO(LuaRegistryRef, HostObject, "LuaRegistryRef", false);

namespace
{

std::atomic<bool> s_trace{false};
std::atomic<std::uint64_t> s_lastStateIdentity{0};
// Its address is the registry key of a state's identity.
const char s_stateIdentityKey = 0;

void* StateIdentityKey()
{
    return const_cast<char*>(&s_stateIdentityKey);
}

} // namespace

LuaRegistryRef::~LuaRegistryRef()
{
    // LUA_REFNIL occupies no registry slot, so there is nothing to give back for it either.
    if (!hasNonNilRef())
        return;
    // Only the main thread may look at the state host; elsewhere the posted
    // release checks it when it runs.
    if (MainThreadTask::IsMainThread() && wLua::L == nullptr)
        return;
    if (m_stackTrace != nullptr)
        Ostrel::EngineLog::LogWarning("lua registry ref released by gc: " + *m_stackTrace);
    // Captures copies and not this, because the wrapper is gone by the time the task runs.
    MainThreadTask::RunAsync([stateId = m_stateId, refValue = m_refValue, isDelegate = m_isDelegate]
                             { ReleaseDropped(stateId, refValue, isDelegate); });
}

const HostType& LuaRegistryRef::GetHostType() const
{
    return TypeOf<LuaRegistryRef>();
}

void LuaRegistryRef::Init(lua_State* L, int refValue)
{
    m_L = L;
    m_refValue = refValue;
    m_stateId = StateIdentity(L);
    if (LuaRegistryRefTrace())
    {
        const KTString luaTrace = LuaStatic::GetTraceBack(L, MakeKTString("Lua traceback:"));
        m_stackTrace = MakeKTString("Traceback: " + HostStackTrace() + "\n" + TextOrEmpty(luaTrace));
    }
}

void LuaRegistryRef::PushValue(lua_State* L) const
{
    if (m_refValue == LUA_NOREF)
    {
        Ostrel::EngineLog::LogError("LuaError: try to pushValue when refValue is invalid");
        LuaDLL::lua_pushnil(L);
        return;
    }
    // LUA_REFNIL means nil in every state, so it needs no identity check.
    if (m_refValue != LUA_REFNIL && StateIdentity(L) != m_stateId)
    {
        Ostrel::EngineLog::LogError("LuaError: try to pushValue after LuaState changed");
        LuaDLL::lua_pushnil(L);
        return;
    }
    LuaDLL::lua_getref(L, m_refValue);
}

void LuaRegistryRef::Unref(lua_State* L)
{
    if (hasNonNilRef())
    {
        // The same number in another state may belong to an unrelated live value, which luaL_unref
        // would free for reuse.
        if (StateIdentity(L) == m_stateId)
            LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, m_refValue);
        else
            LogStateChanged();
    }
    // Done even when the release was refused, so that the destructor finds no reference and posts
    // nothing.
    m_L = nullptr;
    m_refValue = LUA_NOREF;
    m_stackTrace = nullptr;
}

bool LuaRegistryRef::LuaRegistryRefTrace()
{
    return s_trace.load(std::memory_order_relaxed);
}

void LuaRegistryRef::SetLuaRegistryRefTrace(bool on)
{
    // Affects only references initialised from now on; wrappers made earlier keep the trace they
    // have or lack.
    s_trace.store(on, std::memory_order_relaxed);
}

std::uint64_t LuaRegistryRef::StateIdentity(lua_State* L)
{
    // Coroutines share their state's registry, so each of them finds the same entry. The raw
    // access runs no metamethod.
    LuaDLL::lua_pushlightuserdata(L, StateIdentityKey());
    LuaDLL::lua_rawget(L, LUA_REGISTRYINDEX);
    int isInteger = 0;
    const auto known = LuaDLL::lua_tointegerx(L, -1, &isInteger);
    LuaDLL::lua_pop(L, 1);
    if (isInteger)
        return static_cast<std::uint64_t>(known);
    // First request in this state: the counter is raised before use, so the first identity is 1
    // and 0 stays free to mean a wrapper that was never initialised.
    const std::uint64_t identity = ++s_lastStateIdentity;
    LuaDLL::lua_pushlightuserdata(L, StateIdentityKey());
    LuaDLL::lua_pushinteger(L, static_cast<std::int64_t>(identity));
    LuaDLL::lua_rawset(L, LUA_REGISTRYINDEX);
    return identity;
}

void LuaRegistryRef::LogStateChanged()
{
    Ostrel::EngineLog::LogError("LuaError: try to dispose after LuaState changed");
}

void LuaRegistryRef::ReleaseDropped(std::uint64_t stateId, int refValue, bool isDelegate)
{
    // Looked up afresh, since the state may have been closed or replaced between the post and this
    // run.
    lua_State* L = wLua::Current();
    if (L == nullptr)
        return;
    if (isDelegate)
    {
        // Passes stateId on unchecked, as the comparison below is not reached for delegates.
        LuaDelegate::ReleaseDropped(L, stateId, refValue);
        return;
    }
    if (StateIdentity(L) != stateId)
    {
        LogStateChanged();
        return;
    }
    LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, refValue);
}
