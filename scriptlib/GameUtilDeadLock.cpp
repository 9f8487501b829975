// The dead-lock watchdog's functions of the "GameUtil" library.
#include "host/DeadLockDetector.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "scriptlib/GameLuaInterface.h"

namespace
{

// (threshold seconds, interval seconds, crash switch?)

} // namespace

int GameLuaInterface::StartDeadLockDetect(lua_State* L)
{
    const float threshold = LuaDLL::luaL_checkfloat(L, 1);
    const float interval = LuaDLL::luaL_checkfloat(L, 2);
    DeadLockDetector::Start(threshold, interval, LuaDLL::lua_toboolean(L, 3));
    return 0;
}

int GameLuaInterface::SetDeadLockDetectActive(lua_State* L)
{
    DeadLockDetector::SetActive(LuaDLL::lua_toboolean(L, 1));
    return 0;
}
