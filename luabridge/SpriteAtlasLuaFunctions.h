// The hand-written Lua functions of the bound sprite-atlas class. Both take
// the atlas's sprite copies and name each by its copy's name without the
// last seven characters (UTF-16 code units), the copy suffix:
//   GetSpriteNames(atlas) -> {name, ...} in the atlas's order;
//   GetSprites(atlas)     -> {[name] = sprite, ...}, the later of two sprites
//                            of one name standing.
// A copy's name shorter than seven characters is a host error with the Lua
// traceback, and the call returns nothing. Main thread only.
#pragma once

#include "luabridge/LuaDLL.h"

#include <string>

class SpriteAtlasLuaFunctions
{
public:
    // Bodies for LuaCFunction trampolines.
    static int GetSpriteNames(lua_State* L);
    static int GetSprites(lua_State* L);

    // The copy's name without its last seven characters; throws
    // ArgumentOutOfRangeException for a shorter name.
    static std::string ShortSpriteName(const std::string& copyName);
};
