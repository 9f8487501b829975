// Release of a Lua registry reference held by host code.
#include "host/LuaRegistryRelease.h"

#include "luabridge/LuaState.h"

void ReleaseLuaRegistryRef(int ref)
{
    if (lua_State* L = ref >= 0 ? wLua::Current() : nullptr)
        LuaDLL::lua_unref(L, ref);
}
