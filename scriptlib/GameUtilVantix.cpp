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

// Checks its two texts and sends nothing.

// Records the error code with the crash agent, then crashes the process so
// that the crash service records a native crash.

} // namespace

int GameLuaInterface::GetHostlangStackTrace(lua_State* L)
{
    const std::string trace = HostStackTrace();
    LuaDLL::lua_pushstring(L, trace.c_str());
    return 1;
}

int GameLuaInterface::GetUsedHeap(lua_State* L)
{
    LuaDLL::lua_pushnumber(L, static_cast<double>(DeviceServices::UsedHeapSize()));
    return 1;
}

int GameLuaInterface::TestVantix(lua_State* /*L*/)
{
    Ostrel::EngineLog::LogWarning("testvantix");
    VantixAgent::PrintLog(LogSeverity::LogError, "LuaErrorCode");
    DeviceServices::ForceCrash();
}
