// The hook installation of the native Lua library, with its two extra hook
// events: LUA_HOOKENTERLUACODE (5) when execution enters a stretch of Lua
// code and LUA_HOOKLEAVELUACODE (6) when it leaves it. Stock Lua has no such
// events, so they are built from its call and return hooks: a Lua function
// called from outside Lua code (the host's call into Lua, a coroutine's
// body) and the return of a C function into Lua code enter Lua code; a C
// function called from Lua code and the return of a Lua function to outside
// Lua code leave it. A stretch cut short by an error has no leave event.
#pragma once

#include <lua.hpp>

extern "C"
{
    // lua_sethook with the extra events selected by the mask bits 1 << 5 and
    // 1 << 6; the standard bits keep their meaning. Events 5 and 6 reach the
    // hook with a debug record that holds only the event code. Hooks are per
    // Lua thread, as in stock Lua; threads made later inherit them.
    void wlua_sethook(lua_State* L, lua_Hook hook, int mask, int count);
}
