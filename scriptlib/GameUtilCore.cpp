// The core functions of the "GameUtil" library.
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/TaskQueue.h"

void GameLuaInterface::AddCoreFuncs(GameLuaFuncs& funcs)
{
    funcs.emplace_back("SetLoadTimeLimit", LuaCFunction<&SetLoadTimeLimit>);
}

int GameLuaInterface::SetLoadTimeLimit(lua_State* L)
{
    TaskQueue::Instance().SetTaskTimeLimit(LuaDLL::lua_tofloat(L, 1));
    return 0;
}
