// The registration passes of the bound classes into a Lua state. A later
// step completes them; for now no class is registered.
#pragma once

#include "luabridge/LuaDLL.h"

class Lua_Register
{
public:
    // Runs the three registration passes over every bound class and the enum
    // tables.
    static void Initialize(lua_State* L);
};
