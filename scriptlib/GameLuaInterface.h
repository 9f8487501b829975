// GameLuaInterface: the Lua library "GameUtil", the one table through which
// the scripts reach most client services.
//
// The library is built from areas. Each area lives in its own file and
// appends its entries, in registration order, to the list Register builds:
//
//     // scriptlib/GameUtilTimers.cpp
//     void GameLuaInterface::AddTimerFuncs(GameLuaFuncs& funcs)
//     {
//         funcs.emplace_back("AddGlobalTimer", LuaCFunction<&AddGlobalTimer>);
//     }
//
// and is named once in the area list of GameLuaInterface.cpp (and declared
// below). The list is explicit so that no entry depends on the order of static
// initialisation, and no area is dropped by the linker. Every entry is a
// LuaCFunction trampoline around a body of this class; its own argument checks
// throw LuaFixedError with "Name: param N must be TYPE" or
// "Name: #N param must be TYPE". Main thread only.
#pragma once

#include "luabridge/LuaL_Reg.h"

#include <vector>

struct lua_State;

using GameLuaFuncs = std::vector<LuaL_Reg>;

class GameLuaInterface
{
public:
    // Builds the entries of every area into Lua_funcs and installs them as
    // the global table "GameUtil" (an existing table keeps its other fields).
    // May run Lua metamethods: from host code outside a Lua C function call
    // it under LuaProtectedCall.
    static void Register(lua_State* L);

    // The entries of the last registration.
    static const GameLuaFuncs& Lua_funcs() { return m_Lua_funcs; }

    // ---- Areas of the library (each defined in its own file) ----
    static void AddCoreFuncs(GameLuaFuncs& funcs);
    static void AddTimerFuncs(GameLuaFuncs& funcs);
    static void AddTimeFuncs(GameLuaFuncs& funcs);
    static void AddVantixFuncs(GameLuaFuncs& funcs);
    static void AddDeadLockFuncs(GameLuaFuncs& funcs);
    static void AddDeviceFuncs(GameLuaFuncs& funcs);

    // ---- Core functions ----
    // SetLoadTimeLimit(seconds): the task queue's per-frame time limit; a
    // value that is not a number reads as 0.
    static int SetLoadTimeLimit(lua_State* L);

    // ---- Timer functions of a scene object ----
    // (obj, ttl, once, callback, param?, late?, unscaled?) -> id, on the
    // object's KTObjectTimer.
    static int AddTimer(lua_State* L);
    // (obj, id): in any timer list of the object's KTObjectTimer and
    // KTObjectComponent.
    static int RemoveTimer(lua_State* L);
    static int ResetTimer(lua_State* L);

    // ---- Timer functions of the entry component's lists ----
    // (ttl, once, callback function, param?) -> id.
    static int AddGlobalTimer(lua_State* L);
    static int AddUnScaledGlobalTimer(lua_State* L);
    static int AddUnScaledGlobalLateTimer(lua_State* L);
    static int AddGlobalLateTimer(lua_State* L);
    // (id): from whichever entry list holds it.
    static int RemoveGlobalTimer(lua_State* L);
    static int ResetGlobalTimer(lua_State* L);
    // () -> the number of live timers of all lists.
    static int GetTotalTimerCount(lua_State* L);
    // () -> the debug text of every timer list.
    static int GetAllTimerDebugInfo(lua_State* L);

    // ---- Frame clock, server time, calendar and cool-down functions ----
    static int getCurTime(lua_State* L);
    static int getDeltaTime(lua_State* L);
    static int getFrameCount(lua_State* L);
    static int IsAfterLastUpdate(lua_State* L);
    static int GetServerGMTTime(lua_State* L);
    static int GetMillisecondsFromEpoch(lua_State* L);
    static int GetTickCount(lua_State* L);
    static int GetServerSendTime(lua_State* L);
    static int GetServerDeltaTime(lua_State* L);
    static int SetTimeZoneBias(lua_State* L);
    static int SetStandardTimeZone(lua_State* L);
    static int GetStandardTime(lua_State* L);
    static int GetUTCTimestampByDateTime(lua_State* L);
    static int SystemLocalTime(lua_State* L);
    static int AddCoolDownData(lua_State* L);
    static int UpdateCoolDownData(lua_State* L);
    static int GetCoolDownData(lua_State* L);
    static int ClearCoolDownData(lua_State* L);

private:
    static inline GameLuaFuncs m_Lua_funcs;
};
