// The registration passes of the bound classes (none registered yet; a later
// step completes them).
#include "luabridge/Lua_Register.h"

void Lua_Register::Initialize(lua_State*) {}
