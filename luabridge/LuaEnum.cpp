// Publication of the enum tables.
#include "luabridge/LuaEnum.h"

#include "luabridge/LuaDLL.h"

// Publishes constant lists as Lua globals; each table is filled on the stack before it gets its
// name, so scripts never see it half built.
void LuaEnum::Register(lua_State* L)
{
    Register(L, Tables());
}

void LuaEnum::Register(lua_State* L, std::span<const LuaEnumTable> tables)
{
    for (const LuaEnumTable& table : tables)
    {
        // The member count presizes the hash part.
        LuaDLL::lua_createtable(L, 0, static_cast<int>(table.members.size()));
        for (const LuaEnumMember& member : table.members)
        {
            LuaDLL::lua_pushnumber(L, member.value);
            LuaDLL::lua_setfield(L, -2, member.name);
        }
        LuaDLL::lua_setglobal(L, table.name);
    }
}
