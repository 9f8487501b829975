// Readers of the Lua vector tables: tables marked by the metatable field
// "__wlua_sp_type" ("Vector2", "Vector3" or "Vector4") holding the number
// fields x, y, z and w. The form is shared with the game's types.* modules
// and described in docs/lua-value-types.md.
#include "platform/native/LuaExtras.h"

#include <cstring>

namespace
{

// True when the value at index is a table whose metatable marks it as one
// of the three vector kinds. Uses raw reads only, so no metamethod runs.
bool IsVectorTable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE || !lua_getmetatable(L, index))
        return false;
    lua_pushliteral(L, "__wlua_sp_type");
    bool vector = false;
    if (lua_rawget(L, -2) == LUA_TSTRING)
    {
        const char* kind = lua_tostring(L, -1);
        vector = std::strcmp(kind, "Vector2") == 0 || std::strcmp(kind, "Vector3") == 0 ||
                 std::strcmp(kind, "Vector4") == 0;
    }
    lua_pop(L, 2);
    return vector;
}

// The raw field name of the table at index as a float; 0 unless it is a number.
float ReadComponent(lua_State* L, int index, const char* name)
{
    lua_pushstring(L, name);
    float value = 0.0f;
    if (lua_rawget(L, index) == LUA_TNUMBER)
        value = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

// Fills count outputs with the components x, y, z, w in that order.
bool ReadVector(lua_State* L, int index, float* const* outs, int count)
{
    static const char* const names[] = {"x", "y", "z", "w"};
    for (int i = 0; i < count; ++i)
        *outs[i] = 0.0f;
    if (!lua_checkstack(L, 3))
        return false;
    index = lua_absindex(L, index);
    if (!IsVectorTable(L, index))
        return false;
    for (int i = 0; i < count; ++i)
        *outs[i] = ReadComponent(L, index, names[i]);
    return true;
}

} // namespace

extern "C" bool wlua_ReadVector2FromLua(lua_State* L, int index, float* x, float* y)
{
    float* const outs[] = {x, y};
    return ReadVector(L, index, outs, 2);
}

extern "C" bool wlua_ReadVector3FromLua(lua_State* L, int index, float* x, float* y, float* z)
{
    float* const outs[] = {x, y, z};
    return ReadVector(L, index, outs, 3);
}

extern "C" bool wlua_ReadVector4FromLua(lua_State* L, int index, float* x, float* y, float* z, float* w)
{
    float* const outs[] = {x, y, z, w};
    return ReadVector(L, index, outs, 4);
}
