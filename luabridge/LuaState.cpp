// Creation, bootstrap, protected calls and closing of the Lua state host.
#include "luabridge/LuaState.h"

#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/EngineLog.h"

namespace
{

// Defines createhltable, through which the registration gives every class
// object its member access (the hl_ functions come with the state).
constexpr const char* kBootstrapText = "\n"
                                       "function createhltable(mt,hlt,hlmt)\n"
                                       "\thlt.__index  =   hl_index(mt, hlt)\n"
                                       "\thlt.__newindex = hl_newindex(mt, hlt)\n"
                                       "\thlmt.__index = hlmt_index(mt, hlt)\n"
                                       "\thlmt.__newindex = hlmt_newindex(mt, hlt);\n"
                                       "end\n";

// The values CallGlobal places under the arguments.
constexpr int kCallGlobalSlots = 3;

// Raises the text of its upvalue as it stands.
int RaiseUpvalueTextBody(lua_State* L)
{
    throw LuaFixedError(TextOrEmpty(LuaDLL::lua_tostring(L, LuaDLL::lua_upvalueindex(1))));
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

// Leaves the value on top, the global name, when it can be called; else
// replaces it with a function raising Lua's own error for its call.
void PushCallableOrRaiser(lua_State* L, const char* name)
{
    if (IsCallable(L, -1))
        return;
    const std::string error =
        "attempt to call a " + *LuaDLL::luaL_typename(L, -1) + " value (global '" + name + "')";
    LuaDLL::lua_pop(L, 1);
    LuaDLL::lua_pushstring(L, error.c_str());
    LuaDLL::lua_pushcclosure(L, LuaCFunction<&RaiseUpvalueTextBody>, 1);
}

// The value modules whose constructors the value marshalling calls.
constexpr const char* kPreloadText = "\n"
                                     "require 'types.vector2'\n"
                                     "require 'types.vector3'\n"
                                     "require 'types.vector4'\n"
                                     "require 'types.color'\n"
                                     "require 'types.rect'\n";

} // namespace

LuaState::LuaState()
    : mtindex2(kBootstrapText),
      preload(kPreloadText), Debug_funcs{{"GetObjectCount", LuaStatic::Debug_GetObjectCount},
                                         {"LogError", LuaStatic::Debug_LogError},
                                         {"LogWarning", LuaStatic::Debug_LogWarning},
                                         {"LogInfo", LuaStatic::Debug_LogInfo},
                                         {"LogErrorCode", LuaStatic::Debug_LogErrorCode}}
{
    globalL = LuaDLL::luaL_newstate();
    if (globalL == nullptr)
        throw LuaException("cannot create the Lua state: not enough memory");
    int left = 0;
    try
    {
        left = LuaProtectedCall(globalL, 0, LUA_MULTRET, [this](lua_State* L) { return Bootstrap(L); });
    }
    catch (...)
    {
        LuaDLL::lua_close(globalL);
        globalL = nullptr;
        throw;
    }
    if (left == 0)
        LuaDLL::lua_settop(globalL, 0);
}

LuaState::~LuaState()
{
    Close();
}

int LuaState::Bootstrap(lua_State* L)
{
    LuaDLL::luaL_openlibs(L);

    LuaDLL::lua_pushstring(L, "HOSTBRIDGE LOADED");
    LuaDLL::lua_pushboolean(L, true);
    LuaDLL::lua_settable(L, LUA_REGISTRYINDEX);

    LuaDLL::lua_atpanic_keepref(L, LuaStatic::panic);

    struct Global
    {
        const char* name;
        lua_CFunction func;
    };
    const Global globals[] = {{"warn", LuaStatic::warn},
                              {"print", LuaStatic::print},
                              {"loadfile", LuaStatic::loadfile},
                              {"dofile", LuaStatic::dofile}};
    for (const Global& global : globals)
    {
        LuaDLL::lua_pushcfunction_keepref(L, global.func);
        LuaDLL::lua_setglobal(L, global.name);
    }

    pcallWithTraceback_init(L);

    if (LuaStatic::loadbuffer(L, mtindex2, "mtindex2") != LUA_OK ||
        LuaDLL::lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK)
    {
        Ostrel::EngineLog::Log("Init mtindex error");
        return 1;
    }

    LuaL_Reg::LuaL_SetFuncs(L, "Debug", Debug_funcs);

    // The loader becomes entry 1 of package.searchers; the others move up.
    LuaDLL::lua_pushcfunction_keepref(L, LuaStatic::loader);
    const int loaderIndex = LuaDLL::lua_gettop(L);
    LuaDLL::lua_getglobal(L, "package");
    LuaDLL::lua_getfield(L, -1, "searchers");
    const int count = LuaDLL::lua_rawlen(L, -1);
    for (int i = count + 1; i >= 2; --i)
    {
        LuaDLL::lua_rawgeti(L, -1, i - 1);
        LuaDLL::lua_rawseti(L, -2, i);
    }
    LuaDLL::lua_pushvalue(L, loaderIndex);
    LuaDLL::lua_rawseti(L, -2, 1);
    return 0;
}

bool LuaState::Call(lua_State* L, int nArgs, int nResults)
{
    if (LuaDLL::pcallWithTraceback(L, nArgs, nResults))
        return true;
    Ostrel::EngineLog::LogError("LuaError: " + TextOrEmpty(LuaDLL::lua_tostring(L, -1)));
    LuaDLL::lua_pop(L, 1);
    return false;
}

bool LuaState::CallGlobal(lua_State* L, const char* name, int nArgs, int nResults)
{
    const int base = LuaDLL::lua_gettop(L) - nArgs;
    // Below LUA_MINSTACK values the slots are there already (Lua keeps that
    // many above every frame's base): the three values under the arguments
    // and one for the callable check.
    if (base + nArgs + kCallGlobalSlots + 1 > LUA_MINSTACK &&
        !LuaDLL::lua_checkstack(L, kCallGlobalSlots + 1))
    {
        LuaDLL::lua_settop(L, base);
        throw LuaException("unprotected error in call to Lua API (stack overflow)");
    }
    // Above the arguments: the handler, the globals (or a second copy of the
    // handler), the value to call; rotated below the arguments in one step.
    LuaDLL::lua_pushcfunction(L, &::pcallWithTraceback_handler);
    LuaDLL::lua_pushglobaltable(L);
    if (LuaDLL::lua_getmetatable(L, -1) == 0)
    {
        if (LuaDLL::lua_getfield(L, -1, name) != LUA_TFUNCTION)
            PushCallableOrRaiser(L, name);
    }
    else
    {
        LuaDLL::lua_settop(L, -3);
        LuaDLL::lua_pushvalue(L, -1);
        try
        {
            PushGlobalToCall(L, name);
        }
        catch (...)
        {
            LuaDLL::lua_settop(L, base);
            throw;
        }
    }
    const int handler = base + 1;
    if (nArgs > 0)
        LuaDLL::lua_rotate(L, handler, kCallGlobalSlots);
    if (LuaDLL::lua_pcall(L, nArgs, nResults, handler) != LUA_OK)
    {
        Ostrel::EngineLog::LogError("LuaError: " + TextOrEmpty(LuaDLL::lua_tostring(L, -1)));
        LuaDLL::lua_settop(L, base);
        return false;
    }
    if (nResults != 0)
        LuaDLL::lua_rotate(L, handler, -2); // the results down over the two values below them
    LuaDLL::lua_settop(L, -3);
    return true;
}

void LuaState::PushGlobalToCall(lua_State* L, const char* name)
{
    LuaProtectedGetGlobal(L, name);
    PushCallableOrRaiser(L, name);
}

bool LuaState::PCall(int nArgs, int nResults)
{
    return LuaDLL::pcallWithTraceback(L(), nArgs, nResults);
}

bool LuaState::PCallWithFunctionInfo(int nArgs, int nResults)
{
    lua_State* L = this->L();
    if (LuaDLL::pcallWithTraceback(L, nArgs, nResults))
        return true;
    const std::string error = TextOrEmpty(LuaDLL::lua_tostring(L, -1));
    LuaDLL::lua_pop(L, 1);
    LuaDLL::lua_pushvalue(L, -1);
    const std::string info = TextOrEmpty(GetFunctionInfo());
    LuaDLL::lua_pushstring(L, (error + "\ncallback: " + info).c_str());
    return false;
}

KTString LuaState::GetFunctionInfo()
{
    lua_State* L = this->L();
    if (!LuaDLL::lua_isfunction(L, -1))
    {
        LuaDLL::lua_pop(L, 1);
        return MakeKTString("not function");
    }
    try
    {
        LuaProtectedGetGlobal(L, "FormatFunctionInfo");
    }
    catch (...)
    {
        LuaDLL::lua_pop(L, 1);
        throw;
    }
    if (!LuaDLL::lua_isfunction(L, -1))
    {
        LuaDLL::lua_pop(L, 2);
        return MakeKTString("failed to call FormatFunctionInfo");
    }
    LuaDLL::lua_insert(L, -2);
    LuaDLL::pcallWithTraceback(L, 1, 1); // the description, or the error text
    KTString text = LuaDLL::lua_tostring(L, -1);
    LuaDLL::lua_pop(L, 1);
    return text;
}

KTString LuaState::GetRegistryFunctionInfo(int ref)
{
    LuaDLL::lua_getref(L(), ref);
    return GetFunctionInfo();
}

bool LuaState::DoString(std::string_view chunk, std::string_view chunkName, bool)
{
    lua_State* L = this->L();
    const int top = LuaDLL::lua_gettop(L);
    if (LuaStatic::loadbuffer(L, chunk, chunkName) != LUA_OK)
    {
        LuaDLL::lua_settop(L, top);
        return false;
    }
    if (!Call(0, LUA_MULTRET))
        return false;
    LuaDLL::lua_settop(L, top);
    return true;
}

void LuaState::RegisterHLFuncs()
{
    LuaProtectedCall(L(), 0, 0,
                     [](lua_State* L)
                     {
                         Lua_Register::Initialize(L);
                         return 0;
                     });
    LuaStringToTypeMapper::FinishAddingClassType();
}

void LuaState::ClearHLFuncs()
{
    LuaStringToTypeMapper::Clear();
    LuaStatic::Clear();
}

void LuaState::Close()
{
    if (lua_State* L = this->L())
    {
        LuaDLL::lua_close(L);
        globalL = nullptr;
    }
}
