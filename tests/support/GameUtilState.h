// A bare Lua state with the standard libraries and the "GameUtil" library,
// for tests of library functions that need no entry component.
#pragma once

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/LuaText.h"

#include <string>

inline lua_State* NewGameUtilState()
{
    lua_State* L = LuaDLL::luaL_newstate();
    LuaDLL::luaL_openlibs(L);
    LuaProtectedCall(L, 0, 0,
                     [](lua_State* state)
                     {
                         GameLuaInterface::Register(state);
                         return 0;
                     });
    return L;
}

// The results of expression as text, joined by ","; "error: " and the error
// text when it fails.
inline std::string EvalGameUtilExpression(lua_State* L, const std::string& expression)
{
    const std::string error = LuaRun(
        L, "local r = table.pack(" + expression +
               ") local t = {} for i = 1, r.n do t[i] = tostring(r[i]) end result = table.concat(t, ',')");
    if (error != "ok")
        return "error: " + error;
    LuaDLL::lua_getglobal(L, "result");
    std::string text = *LuaDLL::lua_tostring(L, -1);
    LuaDLL::lua_pop(L, 1);
    return text;
}
