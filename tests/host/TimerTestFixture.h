// Shared set-up of the timer tests: a started entry component (its timer
// lists are ticked by its frame steps, 0.25 s frames of the manual clock) over
// a game whose ticks print their names, and helpers that make registry
// references of Lua values and read which callbacks ran.
#pragma once

#include "EntryPointFixture.h"

#include "host/EntryPointTimers.h"
#include "host/KTTimerList.h"

#include <string>
#include <vector>

class TimerTestFixture : public EntryPointFixture
{
protected:
    static constexpr const char* kTimerGame = R"(
function GetGameDataSendFilter() return {} end
function StartGame() end
function EarlyTickGame(dt) end
function TickGame(dt) print("TickGame") end
function LateTickGame(dt) print("LateTickGame") end
-- A callback that prints its name and parameter.
function rec(name) return function(p) print(name .. " " .. tostring(p)) end end
)";

    void SetUp() override
    {
        EntryPointFixture::SetUp();
        m_entry = StartGame(kTimerGame);
        m_baseCount = KTTimerList::TotalCount();
    }

    void TearDown() override
    {
        EntryPointTimers::Clear();
        // The game stop's reset of the bound classes, so that the next
        // test's state can register them again.
        if (wLua::L)
            wLua::L->ClearHLFuncs();
        EntryPointFixture::TearDown();
    }

    static lua_State* L() { return wLua::L->L(); }

    // Runs a chunk; a failure fails the test with its text.
    static void Run(const std::string& chunk)
    {
        if (LuaDLL::luaL_dostring(L(), chunk) != LUA_OK)
        {
            ADD_FAILURE() << *LuaDLL::lua_tostring(L(), -1);
            LuaDLL::lua_pop(L(), 1);
        }
    }

    // A registry reference of the value of a Lua expression.
    static int Ref(const std::string& expression)
    {
        Run("__ref_value = " + expression);
        LuaDLL::lua_getglobal(L(), "__ref_value");
        return LuaDLL::luaL_ref(L(), LUA_REGISTRYINDEX);
    }

    // A reference of a function value is released once its registry slot no
    // longer holds a function.
    static bool Released(int ref)
    {
        LuaDLL::lua_rawgeti(L(), LUA_REGISTRYINDEX, ref);
        const bool released = !LuaDLL::lua_isfunction(L(), -1);
        LuaDLL::lua_pop(L(), 1);
        return released;
    }

    // The callbacks printed since the last call (the ticks left out).
    std::vector<std::string> Fired()
    {
        std::vector<std::string> fired;
        for (const std::string& line : Trace())
        {
            if (line != "TickGame" && line != "LateTickGame")
                fired.push_back(line);
        }
        m_logs.clear();
        return fired;
    }

    // Timers alive beyond those of the test's start.
    int LiveCount() const { return KTTimerList::TotalCount() - m_baseCount; }

    EntryPoint* m_entry = nullptr;
    int m_baseCount = 0;
};
