// Registration of named Lua C functions into a global table.
#include "luabridge/LuaL_Reg.h"

// Adds C functions to a global Lua table, creating it when needed. An existing table is extended
// in place: its other fields stay, while a field with a listed name is replaced.
void LuaL_Reg::LuaL_SetFuncs(lua_State* L, std::string_view package, std::span<const LuaL_Reg> funcs)
{
    LuaDLL::lua_getglobal(L, package);
    const bool created = LuaDLL::lua_isnoneornil(L, -1);
    if (created)
    {
        LuaDLL::lua_pop(L, 1);
        LuaDLL::lua_newtable(L);
    }
    for (const LuaL_Reg& reg : funcs)
    {
        LuaDLL::lua_pushcfunction_keepref(L, reg.func);
        LuaDLL::lua_setfield(L, -2, reg.name);
    }
    if (created)
        LuaDLL::lua_setglobal(L, package);
    else
        LuaDLL::lua_pop(L, 1);
}
