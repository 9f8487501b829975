// The crash-report functions of the "GameUtil" library: the host's stack
// trace, the scene data check, the used heap and the deliberate crash.
#include "host/VantixAgent.h"
#include "luabridge/HostStackTrace.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/DeviceServices.h"
#include "scriptlib/GameLuaInterface.h"

namespace
{

int GetHostlangStackTrace(lua_State* L)
{
    const std::string trace = HostStackTrace();
    LuaDLL::lua_pushstring(L, trace.c_str());
    return 1;
}

// Checks its two texts and sends nothing.
int VantixAddSceneData(lua_State* L)
{
    LuaDLL::luaL_checkstring(L, 1);
    LuaDLL::luaL_checkstring(L, 2);
    return 0;
}

int GetUsedHeap(lua_State* L)
{
    LuaDLL::lua_pushnumber(L, static_cast<double>(DeviceServices::UsedHeapSize()));
    return 1;
}

// Records the error code with the crash agent, then crashes the process so
// that the crash service records a native crash.
int TestVantix(lua_State* /*L*/)
{
    Ostrel::EngineLog::LogWarning("testvantix");
    VantixAgent::PrintLog(LogSeverity::LogError, "LuaErrorCode");
    DeviceServices::ForceCrash();
}

} // namespace

void GameLuaInterface::AddVantixFuncs(GameLuaFuncs& funcs)
{
    funcs.emplace_back("GetHostlangStackTrace", LuaCFunction<&GetHostlangStackTrace>);
    funcs.emplace_back("VantixAddSceneData", LuaCFunction<&VantixAddSceneData>);
    funcs.emplace_back("GetUsedHeap", LuaCFunction<&GetUsedHeap>);
    funcs.emplace_back("TestVantix", LuaCFunction<&TestVantix>);
}
