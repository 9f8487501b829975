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

bool EntryPointLua::PushGlobalFunction(lua_State* L, const char* name)
{
    LuaProtectedGetGlobal(L, name);
    if (LuaDLL::lua_isfunction(L, -1))
        return true;
    LuaDLL::lua_pop(L, 1);
    return false;
}

void EntryPointLua::PushGlobalToCall(lua_State* L, const char* name)
{
    LuaProtectedGetGlobal(L, name);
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
