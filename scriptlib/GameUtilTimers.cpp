// The timer functions of the "GameUtil" library: over the timers of a scene
// object and over the entry component's two timer lists.
#include "host/EntryPointTimers.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "scriptlib/GameLuaInterface.h"
#include "world/KTObjectTimer.h"
#include "world/ObjectTimerAccess.h"

#include <string>

namespace
{
// Registry reference of argument index; none (-2) for a missing or nil one.
int OptionalRef(lua_State* L, int index)
{
    if (LuaDLL::lua_isnoneornil(L, index))
        return KTTimerList::NoRef;
    LuaDLL::lua_pushvalue(L, index);
    return LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
}

// Arguments (ttl, once, callback function, param?); pushes the id.
int AddEntryTimer(lua_State* L, bool late, bool bUnscale)
{
    const float ttl = static_cast<float>(LuaDLL::luaL_checknumber(L, 1));
    const bool once = LuaDLL::lua_toboolean(L, 2);
    LuaDLL::luaL_checktype(L, 3, LUA_TFUNCTION);
    LuaDLL::lua_pushvalue(L, 3);
    const int cb = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    const int cbparam = OptionalRef(L, 4);
    LuaDLL::lua_pushinteger(L, EntryPointTimers::AddTimer(ttl, once, cb, cbparam, late, bUnscale));
    return 1;
}
} // namespace

int GameLuaInterface::AddTimer(lua_State* L)
{
    Ostrel::SceneObject* obj = LuaStatic::CheckObj<Ostrel::SceneObject>(L, 1);
    const float ttl = static_cast<float>(LuaDLL::luaL_checknumber(L, 2));
    const bool once = LuaDLL::lua_toboolean(L, 3);
    const int top = LuaDLL::lua_gettop(L);
    const bool late = top > 5 && LuaDLL::lua_toboolean(L, 6);
    const bool bUnscale = top > 6 && LuaDLL::lua_toboolean(L, 7);
    if (obj == nullptr || obj->GetComponent<KTObjectTimer>() == nullptr)
        LuaStatic::ThrowWithTraceback(L, (obj != nullptr ? obj->Name() : std::string()) +
                                             "has no KTObjectTimer");
    // A missing or nil callback gives no valid reference: AddTimer refuses it.
    LuaDLL::lua_pushvalue(L, 4);
    const int cb = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    // No parameter reference for a refused callback, so that none is left.
    const int cbparam = cb >= 0 ? OptionalRef(L, 5) : KTTimerList::NoRef;
    const std::optional<int> id = ObjectTimerAccess::AddTimer(*obj, ttl, once, cb, cbparam, late, bUnscale);
    LuaDLL::lua_pushinteger(L, *id);
    return 1;
}

// Removal and reset act on both timer components of the object: timers added
// through AddTimer live on its KTObjectTimer, those of its bound class on its
// KTObjectComponent.
int GameLuaInterface::RemoveTimer(lua_State* L)
{
    Ostrel::SceneObject* obj = LuaStatic::CheckObj<Ostrel::SceneObject>(L, 1);
    const int id = LuaDLL::lua_tointeger(L, 2);
    if (obj == nullptr || !ObjectTimerAccess::RemoveTimer(*obj, id))
        LuaStatic::ThrowWithTraceback(L, "param 1 has no KTObjectComponent");
    return 0;
}

int GameLuaInterface::ResetTimer(lua_State* L)
{
    ObjectRef object;
    if (!LuaDLL::lua_isuserdata(L, 1) || !LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, 1), object))
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    auto* obj = dynamic_cast<Ostrel::SceneObject*>(object.GetEngineObject());
    if (obj == nullptr || !ObjectTimerAccess::ResetTimer(*obj, LuaDLL::lua_tointeger(L, 2)))
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    return 0;
}

int GameLuaInterface::AddGlobalTimer(lua_State* L)
{
    return AddEntryTimer(L, false, false);
}

int GameLuaInterface::AddUnScaledGlobalTimer(lua_State* L)
{
    return AddEntryTimer(L, false, true);
}

int GameLuaInterface::AddUnScaledGlobalLateTimer(lua_State* L)
{
    return AddEntryTimer(L, true, true);
}

int GameLuaInterface::AddGlobalLateTimer(lua_State* L)
{
    return AddEntryTimer(L, true, false);
}

int GameLuaInterface::RemoveGlobalTimer(lua_State* L)
{
    EntryPointTimers::RemoveTimer(LuaDLL::lua_tointeger(L, 1));
    return 0;
}

int GameLuaInterface::ResetGlobalTimer(lua_State* L)
{
    EntryPointTimers::ResetTimer(LuaDLL::lua_tointeger(L, 1));
    return 0;
}

int GameLuaInterface::GetTotalTimerCount(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, KTTimerList::TotalCount());
    return 1;
}

int GameLuaInterface::GetAllTimerDebugInfo(lua_State* L)
{
    const std::string text = KTTimerList::GetAllDebugInfo();
    LuaDLL::lua_pushlstring(L, text.data(), static_cast<int>(text.size()));
    return 1;
}
