// Host events with Lua listeners, and their two Lua functions.
#include "luabridge/LuaEvent.h"

#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"

#include <vector>

namespace
{

// Keeps Lua listeners on a host event and calls them with values from the Lua stack. The two Lua
// functions check the event argument and pass on to the C++ methods, which store each listener
// under a number in an ordered map. Invoke works on a copy of that map's listeners, so callbacks
// may add or remove listeners while it runs.
int AddListenerBody(lua_State* L)
{
    LuaHost::LuaEvent& event = LuaStatic::CheckRequiredObj<LuaHost::LuaEvent>(L, 1);
    LuaDLL::lua_pushvalue(L, 2);
    LuaDLL::lua_pushinteger(L, event.AddListener(LuaRegistryRef::CreateRef(L)));
    return 1;
}

int RemoveListenerBody(lua_State* L)
{
    LuaHost::LuaEvent& event = LuaStatic::CheckRequiredObj<LuaHost::LuaEvent>(L, 1);
    event.RemoveListener(LuaDLL::luaL_checkinteger(L, 2));
    return 0;
}

constexpr HostMember kMembers[] = {
    {LuaMemberName("AddListener"), &LuaCFunction<&AddListenerBody>},
    {LuaMemberName("RemoveListener"), &LuaCFunction<&RemoveListenerBody>},
};

} // namespace

KT_HOST_TYPE_INFO(LuaHost::LuaEvent, HostObject, "LuaHost.LuaEvent", true, kMembers);

namespace LuaHost
{

const HostType& LuaEvent::GetHostType() const
{
    return TypeOf<LuaEvent>();
}

int LuaEvent::AddListener(std::shared_ptr<LuaRegistryRef> func)
{
    // The counter never goes back, so a removed listener's id is not handed out again.
    const int id = ++m_funcHandlerCounter;
    m_listeners.emplace(id, std::move(func));
    return id;
}

void LuaEvent::RemoveListener(int id)
{
    const auto found = m_listeners.find(id);
    if (found == m_listeners.end())
        return;
    // Taken out of the map before Unref, which keeps the wrapper alive for that call and leaves
    // the map already up to date.
    const std::shared_ptr<LuaRegistryRef> listener = std::move(found->second);
    m_listeners.erase(found);
    if (lua_State* L = wLua::Current())
        listener->Unref(L);
}

void LuaEvent::Invoke(int nArgs)
{
    lua_State* L = wLua::L->L();
    // Absolute index of the first argument: with 5 values on the stack and nArgs 2, it is 4.
    const int first = LuaDLL::lua_gettop(L) - nArgs + 1;
    std::vector<std::shared_ptr<LuaRegistryRef>> listeners;
    listeners.reserve(m_listeners.size());
    for (const auto& [id, listener] : m_listeners)
        listeners.push_back(listener);
    for (const std::shared_ptr<LuaRegistryRef>& listener : listeners)
    {
        // A listener removed earlier in this round is still in the copy but has lost its
        // reference.
        if (!listener->hasNonNilRef())
            continue;
        listener->PushValue(L);
        for (int i = 0; i < nArgs; ++i)
            LuaDLL::lua_pushvalue(L, first + i);
        wLua::L->Call(nArgs, 0);
    }
    LuaDLL::lua_pop(L, nArgs);
}

void LuaEvent::Invoke(const HostList& parameters)
{
    lua_State* L = wLua::L->L();
    const int top = LuaDLL::lua_gettop(L);
    try
    {
        for (const HostValue& parameter : parameters)
            LuaStatic::AddValue(L, parameter);
    }
    catch (...)
    {
        // Drops the parameters pushed before the failure, so the caller's stack is as it was.
        LuaDLL::lua_settop(L, top);
        throw;
    }
    Invoke(static_cast<int>(parameters.size()));
}

} // namespace LuaHost
