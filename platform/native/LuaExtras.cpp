// The protected calls, the argument type error and the userdata lookup that
// the native library adds to stock Lua.
#include "platform/native/LuaExtras.h"

// Message handler of pcallWithTraceback: the error as text (a string or
// number as it is, anything else through __tostring or its type and
// address) followed by the Lua traceback from the failing function.
extern "C" int pcallWithTraceback_handler(lua_State* L)
{
    const char* message = lua_tostring(L, 1);
    if (message == nullptr)
        message = luaL_tolstring(L, 1, nullptr);
    luaL_traceback(L, L, message, 1);
    return 1;
}

extern "C" int luaS_pcall(lua_State* L, int nargs, int nresults, int errfunc)
{
    return lua_pcall(L, nargs, nresults, errfunc);
}

extern "C" int luaL_typerror(lua_State* L, int narg, const char* tname)
{
    const char* actual = nullptr;
    if (luaL_getmetafield(L, narg, "__name") == LUA_TSTRING)
        actual = lua_tostring(L, -1);
    else if (lua_type(L, narg) == LUA_TLIGHTUSERDATA)
        actual = "light userdata";
    else
        actual = luaL_typename(L, narg);
    const char* message = lua_pushfstring(L, "%s expected, got %s", tname, actual);
    return luaL_argerror(L, narg, message);
}

extern "C" void pcallWithTraceback_init(lua_State*) {}

extern "C" bool pcallWithTraceback(lua_State* L, int nargs, int nresults)
{
    const int top = lua_gettop(L);
    // Below LUA_MINSTACK values the slot for the handler is there already
    // (Lua keeps that many above every frame's base), so the dearer check
    // runs only for deep stacks.
    if (top >= LUA_MINSTACK && !lua_checkstack(L, 1))
        return lua_pcall(L, nargs, nresults, 0) == LUA_OK; // no room for the handler
    const int functionIndex = top - nargs;
    lua_pushcfunction(L, pcallWithTraceback_handler);
    lua_insert(L, functionIndex);
    const int status = lua_pcall(L, nargs, nresults, functionIndex);
    if (status == LUA_OK && nresults == 0)
        lua_settop(L, functionIndex - 1); // only the handler is left: drop it without moving anything
    else
        lua_remove(L, functionIndex);
    return status == LUA_OK;
}

extern "C" bool wlua_getUserdataByPtr(lua_State* L, int weakTableRef, void* handle)
{
    if (!lua_checkstack(L, 2))
        return false;
    if (lua_rawgeti(L, LUA_REGISTRYINDEX, weakTableRef) != LUA_TTABLE)
    {
        lua_pop(L, 1);
        return false;
    }
    if (lua_rawgetp(L, -1, handle) != LUA_TUSERDATA)
    {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}
