// LuaEnum: the enum tables that Lua scripts name host enumeration values
// through (LayerDef.UI, TaskQueuePriority.High, ...). Each entry of the fixed
// list becomes a plain Lua global table (no metatable, nothing in
// package.loaded) of member name -> value as a Lua float (5.0, not 5); an
// entry whose name repeats an earlier one replaces its global. The values
// stand in the list (those of the engine stand-in's and the task queue's
// enumerations are taken from their C++ enumerators when compiled); nothing
// is read at run time.
#pragma once

#include <lua.hpp>

#include <span>

struct LuaEnumMember
{
    const char* name;
    double value;
};

struct LuaEnumTable
{
    const char* name;
    std::span<const LuaEnumMember> members;
};

class LuaEnum
{
public:
    // Builds and publishes every table of the list; the stack is left as
    // found. May run metamethods of the globals table: call it where a Lua
    // error may be raised (the registration passes run protected).
    static void Register(lua_State* L);
    static void Register(lua_State* L, std::span<const LuaEnumTable> tables);

    // The fixed list, in its order.
    static std::span<const LuaEnumTable> Tables();
};
