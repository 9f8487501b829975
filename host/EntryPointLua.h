// EntryPointLua: the Lua calls that the entry component makes outside any Lua
// C function: global lookups for a call (through the protected look-up
// LuaProtectedGetGlobal), the tick calls through the logged call, and the
// logging of host failures caught around them. Main thread only.
#pragma once

#include <string>

struct lua_State;

class EntryPointLua
{
public:
    // Pushes the Lua global name and returns true when it is a function;
    // otherwise pushes nothing and returns false.
    static bool PushGlobalFunction(lua_State* L, const char* name);
    // Pushes the Lua global name for a call (LuaState::PushGlobalToCall): a
    // value that cannot be called is pushed as a function raising Lua's own
    // error for it, e.g. "attempt to call a nil value (global 'StartGame')".
    // Throws LuaException when the lookup raises.
    static void PushGlobalToCall(lua_State* L, const char* name);

    // Calls the Lua global name(deltaTime) through the logged call of a
    // global (LuaState::CallGlobal); nothing without a Lua state.
    static void CallTick(const char* name, float deltaTime);

    // The text of the value at index ("" when it is no string or number).
    static std::string TextAt(lua_State* L, int index);

    // Call only inside a catch block. Logs the exception being handled as an
    // error: its full text followed by the Lua traceback.
    static void LogFailureWithTraceback();
    // Call only inside a catch block. Logs the exception being handled
    // through the engine's exception log.
    static void LogFailureAsException();
};
