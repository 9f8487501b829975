// The Lua state of the object bridge benchmarks.
#include "BenchBridgeState.h"

#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"

#include <memory>

// Resets the engine, puts a new Lua state in wLua::L and makes the reference table before the
// types are registered inside a protected call. L is only a borrowed pointer into that host.
BenchBridgeState::BenchBridgeState(std::span<const HostType* const> types)
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
    wLua::L = std::make_unique<LuaState>();
    L = wLua::L->L();
    LuaStatic::MakeObjectReferenceTable(L);
    LuaProtectedCall(L, 0, 0,
                     [types](lua_State* L)
                     {
                         Lua_Register::Initialize(L, types);
                         return 0;
                     });
}

// The state closes first, while the bridge's static data and the engine still exist.
BenchBridgeState::~BenchBridgeState()
{
    wLua::L.reset();
    LuaStatic::Clear();
    Ostrel::Engine::Instance().Reset();
}
