// The protected call behind LuaProtectedCall, and the protected look-up of a
// Lua global.
#include "luabridge/LuaProtectedCall.h"

#include "luabridge/LuaException.h"
#include "platform/native/LuaExtras.h"

#include <string>

// Runs host code as a C function under lua_pcall and keeps host exceptions from unwinding through
// Lua's own frames. Run places Thunk below the arguments and the context above them; Thunk pops
// the context, calls the body and parks an exception in m_error, which Run rethrows once lua_pcall
// has returned.
int LuaProtectedCallContext::Thunk(lua_State* L)
{
    auto* context = static_cast<LuaProtectedCallContext*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    try
    {
        return context->m_invoke(context->m_body, L);
    }
    catch (...)
    {
        context->m_error = std::current_exception();
    }
    return 0;
}

int LuaProtectedCallContext::Run(lua_State* L, int nargs, int nresults)
{
    const int base = lua_gettop(L) - nargs;
    if (!lua_checkstack(L, 2))
    {
        lua_settop(L, base);
        throw LuaException("unprotected error in call to Lua API (stack overflow)");
    }
    lua_pushcfunction(L, Thunk);
    // With 5 values on the stack and nargs 1, base is 4: Thunk goes to slot 5, the argument moves
    // to 6 and the context lands in 7.
    lua_insert(L, base + 1);
    lua_pushlightuserdata(L, this);
    const int status = lua_pcall(L, nargs + 1, nresults, 0);
    if (status != LUA_OK)
    {
        // Null for an error value that is neither string nor number, such as a table; its type
        // name is reported then.
        const char* message = lua_tostring(L, -1);
        std::string text = "unprotected error in call to Lua API (";
        text += message != nullptr ? message : luaL_typename(L, -1);
        text += ")";
        lua_settop(L, base);
        throw LuaException(text);
    }
    if (m_error)
    {
        lua_settop(L, base);
        std::rethrow_exception(m_error);
    }
    return lua_gettop(L) - base;
}

int LuaProtectedGetGlobal(lua_State* L, const char* name)
{
    lua_pushglobaltable(L);
    const bool plainGlobals = lua_getmetatable(L, -1) == 0;
    // lua_getmetatable pushes nothing when there is none, so one value is dropped here, otherwise
    // two.
    lua_settop(L, plainGlobals ? -2 : -3);
    if (!plainGlobals)
        LuaProtectedCall(L, 0, 1,
                         [name](lua_State* L)
                         {
                             lua_getglobal(L, name);
                             return 1;
                         });
    else
        lua_getglobal(L, name);
    return lua_type(L, -1);
}
