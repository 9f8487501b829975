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
        // Rethrows the exception in flight so that the handlers below can sort it by type. With no
        // exception being handled, this statement would end the program through std::terminate.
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

} // namespace

bool EntryPointLua::PushGlobalFunction(lua_State* L, const char* name)
{
    LuaProtectedGetGlobal(L, name);
    if (LuaDLL::lua_isfunction(L, -1))
        return true;
    // Removes the rejected value, so a false result leaves the stack as it was.
    LuaDLL::lua_pop(L, 1);
    return false;
}

void EntryPointLua::PushGlobalToCall(lua_State* L, const char* name)
{
    LuaState::PushGlobalToCall(L, name);
}

void EntryPointLua::CallTick(const char* name, float deltaTime)
{
    if (!wLua::L)
        return;
    lua_State* L = wLua::L->L();
    LuaDLL::lua_pushnumber(L, deltaTime);
    LuaState::CallGlobal(L, name, 1, 0);
}

std::string EntryPointLua::TextAt(lua_State* L, int index)
{
    return TextOrEmpty(LuaDLL::lua_tostring(L, index));
}

void EntryPointLua::LogFailureWithTraceback()
{
    // Taken before the traceback is tried, so the plain text remains to be logged if that step
    // throws or yields nothing.
    std::string text = CurrentExceptionText();
    if (wLua::L)
    {
        // This runs inside the caller's catch block; an exception escaping from here would leave
        // that block and the original failure would go unlogged.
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
