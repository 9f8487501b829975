// The member-access handlers of the class objects, installed by the state
// set-up (LuaAccessHandlers.cpp).
#pragma once

#include <lua.hpp>

// Sets the globals hl_index, hl_newindex, hlmt_index and hlmt_newindex.
void InstallAccessHandlers(lua_State* L);
