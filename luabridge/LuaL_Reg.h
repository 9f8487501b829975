// A named Lua C function, and the registration of a list of them as the
// functions of a global Lua table ("Debug", "GameUtil").
#pragma once

#include "luabridge/LuaDLL.h"

#include <span>
#include <string>
#include <string_view>

struct LuaL_Reg
{
    LuaL_Reg(std::string name, lua_CFunction func) : name(std::move(name)), func(func) {}

    std::string name;
    lua_CFunction func;

    // Makes the global table `package` (created when it is none or nil) hold
    // the functions under their names, each kept alive for the process. The
    // stack is left as found. May run Lua metamethods: from host code outside
    // a Lua C function call it under LuaProtectedCall.
    static void LuaL_SetFuncs(lua_State* L, std::string_view package, std::span<const LuaL_Reg> funcs);
};
