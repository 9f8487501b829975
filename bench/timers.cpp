// Cost of the timer pass: 10,000 live repeating timers, all due, ticked once
// per engine frame, against a plain loop over the same 10,000 callback
// references in the same kind of frame, in the same run.
//   BM_TimerListPass: a component whose Update ticks one KTTimerList.
//   BM_PlainCallbackLoop: a component whose Update pushes each callback and
//     its nil parameter and calls it with lua_pcall under a traceback
//     handler (pushed per call, as a host call does).
// The ratio BM_TimerListPass / BM_PlainCallbackLoop is the cost of the list
// (aim: 1.3). Both frames run the entry component's frame-time cache; the
// entry has no game to start, so its own ticks stay off.
#include "bench/support/BenchGame.h"
#include "host/EntryPoint.h"
#include "host/KTTimerList.h"
#include "luabridge/LuaState.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace
{

constexpr int kTimers = 10000;

int TracebackHandler(lua_State* L)
{
    luaL_traceback(L, L, LuaDLL::lua_tolstring(L, 1, nullptr), 1);
    return 1;
}

// A started engine with an entry component (the frame-time cache) and
// kTimers references of one empty Lua function.
class BenchWorld
{
public:
    BenchWorld()
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        m_game.emplace();
        Ostrel::SceneObject::Create("EntryPoint")->AddComponent<EntryPoint>();
        // The frame-time cache is static: fresh only after a frame.
        Ostrel::Engine::Instance().RunFrame();
        lua_State* L = wLua::L->L();
        LuaDLL::luaL_dostring(L, "calls = 0 return function(p) calls = calls + 1 end");
        for (int i = 0; i < kTimers; ++i)
        {
            LuaDLL::lua_pushvalue(L, -1);
            m_refs.push_back(LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX));
        }
        LuaDLL::lua_pop(L, 1);
    }
    ~BenchWorld()
    {
        Ostrel::Engine::Instance().Reset();
        wLua::L.reset();
    }

    const std::vector<int>& Refs() const { return m_refs; }

private:
    // The start-up's version records, made after the engine's reset (which
    // forgets the folders): without them the entry component stops before
    // it makes its Lua state.
    std::optional<BenchGame> m_game;
    std::vector<int> m_refs;
};

class TimerTicker : public Ostrel::Behaviour
{
public:
    KTTimerList list;

protected:
    void Update() override { list.Tick(); }
};

class PlainLoop : public Ostrel::Behaviour
{
public:
    const std::vector<int>* refs = nullptr;

protected:
    void Update() override
    {
        lua_State* L = wLua::L->L();
        for (int ref : *refs)
        {
            LuaDLL::lua_pushcfunction(L, TracebackHandler);
            LuaDLL::lua_getref(L, ref);
            LuaDLL::lua_pushnil(L);
            benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 1, 0, -3));
            LuaDLL::lua_pop(L, 1);
        }
    }
};

void RunFrames(benchmark::State& state)
{
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.RunFrame(); // Start out of the way
    for (auto _ : state)
        engine.RunFrame();
    state.SetItemsProcessed(state.iterations() * kTimers);
}

void BM_TimerListPass(benchmark::State& state)
{
    const BenchWorld world;
    TimerTicker* ticker = Ostrel::SceneObject::Create("Timers")->AddComponent<TimerTicker>();
    for (int ref : world.Refs())
        ticker->list.AddTimer(0.001f, false, ref, KTTimerList::NoRef, false);
    RunFrames(state);
    // Every timer fires in every frame, the start frame included.
    LuaDLL::luaL_dostring(wLua::L->L(), "return calls");
    if (LuaDLL::lua_tonumber(wLua::L->L(), -1) != static_cast<double>(state.iterations() + 1) * kTimers)
        state.SkipWithError("a timer missed a frame");
    ticker->list.Clear();
}
BENCHMARK(BM_TimerListPass)->Unit(benchmark::kMillisecond);

void BM_PlainCallbackLoop(benchmark::State& state)
{
    const BenchWorld world;
    Ostrel::SceneObject::Create("Plain")->AddComponent<PlainLoop>()->refs = &world.Refs();
    RunFrames(state);
}
BENCHMARK(BM_PlainCallbackLoop)->Unit(benchmark::kMillisecond);

} // namespace
