// Cost of the host's logged call into Lua: three empty Lua global functions
// called through LuaState::Call, against plain lua_getglobal + lua_pcall
// with the same kind of traceback message handler, in the same run.
//   BM_PlainPcall: the plain idiom of a host call with a handler (push the
//     handler, push the global, lua_pcall, pop the handler). The ratio
//     BM_HostLoggedCall / BM_PlainPcall is the host's overhead (aim: 1.2).
//   BM_PlainPcallResidentHandler: the handler pushed once and left on the
//     stack, the lower bound of any call with a handler.
//   BM_HostCallGlobal: the logged call of a global (LuaState::CallGlobal),
//     look-up included, against BM_PlainPcall.
// The same three ticks in one whole engine frame:
//   BM_EngineFrameEntryPoint: the started entry component and its companions
//     (protected global lookups, logged calls, frame-time cache, resume
//     marks) against BM_EngineFramePlainCalls, one component that makes the
//     three plain calls in its Update and LateUpdate.
#include "bench/support/BenchGame.h"
#include "host/EntryPoint.h"
#include "luabridge/LuaState.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

constexpr const char* kGlobals[] = {"EarlyTickGame", "TickGame", "LateTickGame"};

// The handler of a plain protected call: the error with a traceback.
int TracebackHandler(lua_State* L)
{
    luaL_traceback(L, L, LuaDLL::lua_tolstring(L, 1, nullptr), 1);
    return 1;
}

void DefineGlobals(LuaState& host)
{
    host.DoString("function EarlyTickGame() end function TickGame() end function LateTickGame() end", false);
}

void BM_HostLoggedCall(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(host.Call(0));
        }
    }
}
BENCHMARK(BM_HostLoggedCall);

void BM_HostCallGlobal(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
            benchmark::DoNotOptimize(LuaState::CallGlobal(L, name, 0, 0));
    }
}
BENCHMARK(BM_HostCallGlobal);

void BM_PlainPcall(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_pushcfunction(L, TracebackHandler);
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 0, 0, -2));
            LuaDLL::lua_pop(L, 1);
        }
    }
}
BENCHMARK(BM_PlainPcall);

void BM_PlainPcallResidentHandler(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    LuaDLL::lua_pushcfunction(L, TracebackHandler);
    const int handler = LuaDLL::lua_gettop(L);
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 0, 0, handler));
        }
    }
}
BENCHMARK(BM_PlainPcallResidentHandler);

void ResetEngine()
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
}

void BM_EngineFrameEntryPoint(benchmark::State& state)
{
    ResetEngine();
    const BenchGame game;
    EntryPoint* entry = Ostrel::SceneObject::Create("EntryPoint")->AddComponent<EntryPoint>();
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    for (int i = 0; i < 100 && !entry->IsInited(); ++i)
        engine.RunFrame();
    if (!entry->IsInited())
        state.SkipWithError("the game did not start");
    for (auto _ : state)
        engine.RunFrame();
    ResetEngine();
    if (wLua::L)
        wLua::L->ClearHLFuncs(); // as the game stop does, for the next run
    wLua::L.reset();
}
BENCHMARK(BM_EngineFrameEntryPoint);

// The three ticks as plain calls: early and main in Update, late in LateUpdate.
class PlainTicks : public Ostrel::Behaviour
{
public:
    lua_State* L = nullptr;

protected:
    void Update() override
    {
        Call("EarlyTickGame");
        Call("TickGame");
    }
    void LateUpdate() override { Call("LateTickGame"); }

private:
    void Call(const char* name) const
    {
        LuaDLL::lua_pushcfunction(L, TracebackHandler);
        LuaDLL::lua_getglobal(L, name);
        LuaDLL::lua_pushnumber(L, 0.02);
        benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 1, 0, -3));
        LuaDLL::lua_pop(L, 1);
    }
};

void BM_EngineFramePlainCalls(benchmark::State& state)
{
    ResetEngine();
    LuaState host;
    DefineGlobals(host);
    Ostrel::SceneObject::Create("Plain")->AddComponent<PlainTicks>()->L = host.L();
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.RunFrame(); // Start out of the way
    for (auto _ : state)
        engine.RunFrame();
    ResetEngine();
}
BENCHMARK(BM_EngineFramePlainCalls);

} // namespace
