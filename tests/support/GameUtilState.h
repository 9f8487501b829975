// A bare Lua state with the standard libraries and the "GameUtil" library,
// for tests of library functions that need no entry component.
#pragma once

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "scriptlib/GameLuaInterface.h"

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
