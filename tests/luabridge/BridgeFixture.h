// Shared set-up of the object bridge tests: a reset engine with its log
// captured, a Lua state host in wLua with the bridge's registry tables, test
// versions of the value constructors (_Vector2Ctor_ ... _ColorCtor_, tables
// marked by "__wlua_sp_type") and the test classes registered by the three
// passes; the game-stop reset after each test.
#pragma once

#include "BridgeTestTypes.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "util/MainThreadTask.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The set-up over the classes a test names; BridgeFixture names the
// bridge's test classes.
class BridgeFixtureBase : public ::testing::Test
{
protected:
    static constexpr const char* kValueConstructors = R"lua(
        local function kind(marker)
            local mt = { __wlua_sp_type = marker }
            mt.__index = mt
            return mt
        end
        local V2, V3, V4, R, C = kind("Vector2"), kind("Vector3"), kind("Vector4"), kind("Rect"), kind("Color")
        function _Vector2Ctor_(x, y) return setmetatable({ x = x, y = y }, V2) end
        function _Vector3Ctor_(x, y, z) return setmetatable({ x = x, y = y, z = z }, V3) end
        function _Vector4Ctor_(x, y, z, w) return setmetatable({ x = x, y = y, z = z, w = w }, V4) end
        function _RectCtor_(x, y, w, h) return setmetatable({ x = x, y = y, width = w, height = h }, R) end
        function _ColorCtor_(r, g, b, a) return setmetatable({ r = r, g = g, b = b, a = a }, C) end
    )lua";

    void SetUp() override
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        MainThreadTask::ClearStaticState();
        m_logHandler = Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type)
            { m_logs.emplace_back(type, condition); });
        CreateState();
    }

    // A new Lua state host in wLua with the bridge's registry tables, the
    // value constructors and the registered classes (as a restart makes it).
    void CreateState()
    {
        wLua::L = std::make_unique<LuaState>();
        L = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(L);
        ASSERT_TRUE(wLua::L->DoString(kValueConstructors, false));
        LuaProtectedCall(L, 0, 0,
                         [this](lua_State* L)
                         {
                             Lua_Register::Initialize(L, RegisteredTypes());
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
    }

    // What a test made process-wide (the task queue and its driver, the
    // resource manager, ...) goes as at a game stop, while the Lua state
    // still exists, so the next test starts from nothing whatever ran
    // before it.
    void TearDown() override
    {
        StopGameCleaner::ClearAll();
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        MainThreadTask::ClearStaticState();
        Ostrel::EngineLog::RemoveHandler(m_logHandler);
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    // The classes the three passes register.
    virtual std::span<const HostType* const> RegisteredTypes() const = 0;

    // Makes f the Lua global name.
    void Register(const char* name, lua_CFunction f)
    {
        LuaDLL::lua_pushcfunction(L, f);
        LuaDLL::lua_setglobal(L, name);
    }

    // Makes the engine object (nil when destroyed) the Lua global name.
    void SetGlobal(const char* name, Ostrel::Object* object)
    {
        LuaStatic::AddSceneObject2Lua(L, object);
        LuaDLL::lua_setglobal(L, name);
    }

    // "ok" when the chunk runs, else its error text. The stack is left as
    // found.
    std::string Run(const std::string& chunk)
    {
        const int top = LuaDLL::lua_gettop(L);
        std::string result = "ok";
        if (LuaDLL::luaL_dostring(L, chunk) != LUA_OK)
        {
            const KTString error = LuaDLL::lua_tostring(L, -1);
            result = error != nullptr ? *error : "(no message)";
        }
        LuaDLL::lua_settop(L, top);
        return result;
    }

    // Runs the chunk and leaves its one result on the stack.
    void Eval(const std::string& chunk)
    {
        ASSERT_EQ(LuaDLL::luaL_loadstring(L, "return " + chunk), LUA_OK);
        ASSERT_EQ(LuaDLL::lua_pcall(L, 0, 1, 0), LUA_OK) << *LuaDLL::lua_tostring(L, -1);
    }

    void FullCollect() { LuaDLL::lua_gc(L, LUA_GCCOLLECT, 0); }

    bool Logged(Ostrel::LogType type, const std::string& text) const
    {
        return std::any_of(m_logs.begin(), m_logs.end(),
                           [&](const auto& line)
                           { return line.first == type && line.second.find(text) != std::string::npos; });
    }
    int CountLogs(Ostrel::LogType type) const
    {
        return static_cast<int>(std::count_if(m_logs.begin(), m_logs.end(),
                                              [&](const auto& line) { return line.first == type; }));
    }

    lua_State* L = nullptr;
    std::vector<std::pair<Ostrel::LogType, std::string>> m_logs;

private:
    int m_logHandler = 0;
};

class BridgeFixture : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return BridgeTests::RegisteredTestTypes();
    }
};
