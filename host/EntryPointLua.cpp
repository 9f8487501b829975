// The Lua calls and failure logging of the entry component.
#include "host/EntryPointLua.h"

#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/EngineLog.h"

#include <exception>
#include <string>

namespace
{

// The full text of the exception being handled.
std::string CurrentExceptionText()
{
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        return ExceptionFullText(e);
    }
    catch (...)
    {
        return "unknown exception";
    }
}

// Raises the text of its upvalue as it stands.
int RaiseUpvalueTextBody(lua_State* L)
{
    throw LuaFixedError(EntryPointLua::TextAt(L, LuaDLL::lua_upvalueindex(1)));
}

// Whether a call of the value at index finds something to call: a function,
// or a value whose metatable has __call (read raw: no metamethod runs).
bool IsCallable(lua_State* L, int index)
{
    if (LuaDLL::lua_isfunction(L, index))
        return true;
    if (LuaDLL::luaL_getmetafield(L, index, "__call") == LUA_TNIL)
        return false;
    LuaDLL::lua_pop(L, 1);
    return true;
}

} // namespace

void EntryPointLua::PushGlobal(lua_State* L, const char* name)
{
    // Without a metatable on the globals the lookup runs no Lua code and
    // cannot raise, so it needs no protected call.
    LuaDLL::lua_pushglobaltable(L);
    const bool plainGlobals = LuaDLL::lua_getmetatable(L, -1) == 0;
    LuaDLL::lua_settop(L, plainGlobals ? -2 : -3);
    if (plainGlobals)
    {
        LuaDLL::lua_getglobal(L, name);
        return;
    }
    LuaProtectedCall(L, 0, 1,
                     [name](lua_State* L)
                     {
                         LuaDLL::lua_getglobal(L, name);
                         return 1;
                     });
}

bool EntryPointLua::PushGlobalFunction(lua_State* L, const char* name)
{
    PushGlobal(L, name);
    if (LuaDLL::lua_isfunction(L, -1))
        return true;
    LuaDLL::lua_pop(L, 1);
    return false;
}

void EntryPointLua::PushGlobalToCall(lua_State* L, const char* name)
{
    PushGlobal(L, name);
    if (IsCallable(L, -1))
        return;
    const std::string error =
        "attempt to call a " + *LuaDLL::luaL_typename(L, -1) + " value (global '" + name + "')";
    LuaDLL::lua_pop(L, 1);
    LuaDLL::lua_pushstring(L, error.c_str());
    LuaDLL::lua_pushcclosure(L, LuaCFunction<&RaiseUpvalueTextBody>, 1);
}

void EntryPointLua::CallTick(const char* name, float deltaTime)
{
    if (!wLua::L)
        return;
    LuaState& lua = *wLua::L;
    lua_State* L = lua.L();
    PushGlobalToCall(L, name);
    LuaDLL::lua_pushnumber(L, deltaTime);
    lua.Call(1);
}

std::string EntryPointLua::TextAt(lua_State* L, int index)
{
    return TextOrEmpty(LuaDLL::lua_tostring(L, index));
}

void EntryPointLua::LogFailureWithTraceback()
{
    std::string text = CurrentExceptionText();
    if (wLua::L)
    {
        try
        {
            if (const KTString withTraceback = LuaStatic::GetTraceBack(wLua::L->L(), MakeKTString(text)))
                text = *withTraceback;
        }
        catch (...)
        {
            // The failure is still logged, without its traceback.
        }
    }
    Ostrel::EngineLog::LogError(text);
}

void EntryPointLua::LogFailureAsException()
{
    Ostrel::EngineLog::LogException(CurrentExceptionText());
}
