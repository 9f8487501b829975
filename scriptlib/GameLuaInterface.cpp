// The registry of the "GameUtil" library: its areas in registration order.
#include "scriptlib/GameLuaInterface.h"

namespace
{
using GameLuaArea = void (*)(GameLuaFuncs&);

// Every area of the library, in registration order.
// clang-format off: one area a line
constexpr GameLuaArea kAreas[] = {
    &GameLuaInterface::AddCoreFuncs,   &GameLuaInterface::AddTimerFuncs,    &GameLuaInterface::AddTimeFuncs,
    &GameLuaInterface::AddVantixFuncs, &GameLuaInterface::AddDeadLockFuncs, &GameLuaInterface::AddDeviceFuncs,
};
// clang-format on
} // namespace

void GameLuaInterface::Register(lua_State* L)
{
    GameLuaFuncs funcs;
    for (GameLuaArea area : kAreas)
        area(funcs);
    m_Lua_funcs = std::move(funcs);
    LuaL_Reg::LuaL_SetFuncs(L, "GameUtil", m_Lua_funcs);
}
