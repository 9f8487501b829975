// The setters that hand per-frame geometry, materials and bones from Lua
// tables to the engine without a new host array per call: each reads the
// table at position 2 (keys 1 to its raw length, raw reads, so no metamethod
// runs) into a pooled array of exactly that length (ArrayPool), assigns it
// to the engine property, which copies it, and gives it back to the pool.
// Nil assigns an empty list; anything else that is not a table (nor, for the
// materials and bones, a userdata, which is taken as a whole host array) is
// the argument error for a table. A bad element is its reader's argument
// error and nothing is assigned; a list the engine refuses (a triangle index
// outside the vertices) reaches Lua as a host error with a traceback and
// leaves the target as it was. None returns a value. Main thread only: the
// pools have no lock.
#pragma once

#include "luabridge/LuaDLL.h"

class NoAllocLuaFunctions
{
public:
    // Bodies for LuaCFunction trampolines. Position 1 is the bound mesh.
    static int SetVerticesNoAlloc(lua_State* L);
    static int SetUVsNoAlloc(lua_State* L);
    static int SetTrianglesNoAlloc(lua_State* L);
    static int SetColorsNoAlloc(lua_State* L);
    // Position 1 is the bound renderer.
    static int SetSharedMaterialsNoAlloc(lua_State* L);
    // Position 1 is the bound skinned mesh renderer.
    static int SetBonesNoAlloc(lua_State* L);
};
