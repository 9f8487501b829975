// The timer functions of the "GameUtil" library over the entry component's
// two timer lists.
#include "host/EntryPointTimers.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "scriptlib/GameLuaInterface.h"

namespace
{
// Arguments (ttl, once, callback function, param?); pushes the id.
int AddEntryTimer(lua_State* L, bool late, bool bUnscale)
{
    const float ttl = static_cast<float>(LuaDLL::luaL_checknumber(L, 1));
    const bool once = LuaDLL::lua_toboolean(L, 2);
    LuaDLL::luaL_checktype(L, 3, LUA_TFUNCTION);
    LuaDLL::lua_pushvalue(L, 3);
    const int cb = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    int cbparam = KTTimerList::NoRef;
    if (!LuaDLL::lua_isnoneornil(L, 4))
    {
        LuaDLL::lua_pushvalue(L, 4);
        cbparam = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    }
    LuaDLL::lua_pushinteger(L, EntryPointTimers::AddTimer(ttl, once, cb, cbparam, late, bUnscale));
    return 1;
}
} // namespace

void GameLuaInterface::AddTimerFuncs(GameLuaFuncs& funcs)
{
    funcs.emplace_back("AddGlobalTimer", LuaCFunction<&AddGlobalTimer>);
    funcs.emplace_back("AddUnscaledGlobalTimer", LuaCFunction<&AddUnScaledGlobalTimer>);
    funcs.emplace_back("AddUnScaledGlobalLateTimer", LuaCFunction<&AddUnScaledGlobalLateTimer>);
    funcs.emplace_back("AddGlobalLateTimer", LuaCFunction<&AddGlobalLateTimer>);
    funcs.emplace_back("RemoveGlobalTimer", LuaCFunction<&RemoveGlobalTimer>);
    funcs.emplace_back("ResetGlobalTimer", LuaCFunction<&ResetGlobalTimer>);
    funcs.emplace_back("GetTotalTimerCount", LuaCFunction<&GetTotalTimerCount>);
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
