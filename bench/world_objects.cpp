// Cost of the world objects' frame step: 500 scene objects, each with a
// bound KTObjectComponent holding one timer that is not yet due and four
// regions (standing in one of them, so no Lua call), against 500 scene
// objects with a behaviour whose update does nothing, in the same run.
//   BM_WorldObjectFrame: the timer list's tick, the region tick, the host
//     position and the published local pose, per object.
//   BM_EmptyBehaviourFrame: the engine's own per-component cost.
// The ratio BM_WorldObjectFrame / BM_EmptyBehaviourFrame is the cost of the
// component's step over a bare update (aim: 2). Both frames also run the
// entry component's frame-time cache; the entry has no game to start.
#include "host/EntryPoint.h"
#include "luabridge/LuaState.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "world/KTObjectComponent.h"

#include "bench/support/BenchSampleGame.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{

constexpr int kObjects = 500;

// A started engine with an entry component (the frame-time cache and the
// Lua state).
class BenchWorld
{
public:
    BenchWorld()
        : m_persistent(std::filesystem::temp_directory_path() /
                       ("kt_bench_world_objects_" + std::to_string(::getpid())))
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        BenchSampleGame::UseItsFolders(m_persistent);
        Ostrel::SceneObject::Create("EntryPoint")->AddComponent<EntryPoint>();
        Ostrel::Engine::Instance().RunFrame();
    }
    ~BenchWorld()
    {
        Ostrel::Engine::Instance().Reset();
        wLua::L.reset();
        std::error_code error;
        std::filesystem::remove_all(m_persistent, error);
    }

private:
    std::filesystem::path m_persistent;
};

class EmptyBehaviour : public Ostrel::Behaviour
{
protected:
    void Update() override {}
};

void RunFrames(benchmark::State& state)
{
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.RunFrame(); // Start out of the way
    for (auto _ : state)
        engine.RunFrame();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_WorldObjectFrame(benchmark::State& state)
{
    const BenchWorld world;
    lua_State* L = wLua::L->L();
    LuaDLL::luaL_dostring(L, "fired = 0 obj = {} function obj:OnChangeRegion() end "
                             "return function() fired = fired + 1 end");
    const int callback = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    for (int i = 0; i < kObjects; ++i)
    {
        Ostrel::SceneObject* go = Ostrel::SceneObject::Create("WorldObject");
        go->GetTransform()->SetPosition({static_cast<float>(i), 0.0f, 5.0f});
        KTObjectComponent* component = go->AddComponent<KTObjectComponent>();
        LuaDLL::lua_getglobal(L, "obj");
        component->InitObjRef(LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX), i == 0);
        LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, callback);
        component->AddTimer(1e6f, true, LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX), KTTimerList::NoRef);
        for (int r = 0; r < 4; ++r)
        {
            const float x = static_cast<float>(i - 1 + r);
            component->AddRegion(r, x, 0.0f, x + 1.0f, 10.0f);
        }
    }
    RunFrames(state);
    LuaDLL::luaL_dostring(L, "return fired");
    if (LuaDLL::lua_tonumber(L, -1) != 0.0)
        state.SkipWithError("a timer fired");
}
BENCHMARK(BM_WorldObjectFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyBehaviourFrame(benchmark::State& state)
{
    const BenchWorld world;
    for (int i = 0; i < kObjects; ++i)
        Ostrel::SceneObject::Create("Plain")->AddComponent<EmptyBehaviour>();
    RunFrames(state);
}
BENCHMARK(BM_EmptyBehaviourFrame)->Unit(benchmark::kMicrosecond);

} // namespace
