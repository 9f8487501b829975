// Release of a Lua registry reference held by host code.
#include "host/LuaRegistryRelease.h"

#include "luabridge/LuaState.h"

void ReleaseLuaRegistryRef(int ref)
{
    if (ref < 0 || !wLua::L)
        return;
    if (lua_State* L = wLua::L->L())
        LuaDLL::lua_unref(L, ref);
}
