// The library set-up of a new Lua state: the standard libraries and the
// member-access handlers that createhltable stores in class objects.
#include "platform/native/LuaAccessHandlers.h"
#include "platform/native/LuaExtras.h"

extern "C" void wlua_openlibs(lua_State* L)
{
    luaL_openlibs(L);
    InstallAccessHandlers(L);
}
