// Running Lua text in tests: a chunk's outcome, an expression's value and a
// chunk's error, each as a string; the stack is left at its height.
#pragma once

#include "luabridge/LuaDLL.h"

#include <string>

// The error text of chunk, or success when it runs.
inline std::string LuaOutcome(lua_State* L, const std::string& chunk, const std::string& success)
{
    const int top = LuaDLL::lua_gettop(L);
    std::string result = success;
    if (LuaDLL::luaL_dostring(L, chunk) != LUA_OK)
    {
        const KTString text = LuaDLL::lua_tostring(L, -1);
        result = text != nullptr ? *text : std::string("?");
    }
    LuaDLL::lua_settop(L, top);
    return result;
}

// "ok", or the error text of chunk.
inline std::string LuaRun(lua_State* L, const std::string& chunk)
{
    return LuaOutcome(L, chunk, "ok");
}

// tostring of expression's first value; "error: " and the error text when
// it fails.
inline std::string LuaTostring(lua_State* L, const std::string& expression)
{
    const int top = LuaDLL::lua_gettop(L);
    const int status = LuaDLL::luaL_dostring(L, "return tostring(" + expression + ")");
    const KTString text = LuaDLL::lua_tostring(L, -1);
    std::string result = text != nullptr ? *text : std::string("?");
    LuaDLL::lua_settop(L, top);
    return status == LUA_OK ? result : "error: " + result;
}

// The error text of chunk, or "<no error>" when it runs.
inline std::string LuaError(lua_State* L, const std::string& chunk)
{
    return LuaOutcome(L, chunk, "<no error>");
}
