// Cost of a script's asynchronous load: a compiled Lua loop of 256
// GameUtil.AsyncLoad calls of a bundle the manager holds, delivered over the
// frames to a Lua callback, against the same 256 loads made from C++ with a
// C++ callback that pushes the asset and makes the logged Lua call itself, in
// the same run. Reported: the time per load of each, their ratio (> 1: the
// script form is slower) and the heap allocations per script load once warm.
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/Engine.h"
#include "resources/ResourceManager.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/StopGameCleaner.h"
#include "util/TaskQueue.h"

#include "bench/support/BenchPack.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kLoads = 256;
constexpr const char* kPath = "arts/c.rzbext";
const ResLoadOptions kOptions{false, false, TaskQueuePriority::Normal};

// One bundle in a pack mounted as layer 0 (BenchPack), a Lua state with the bound classes
// and "GameUtil", and a manual load that holds the bundle.
class ScriptLoadSetup
{
public:
    ScriptLoadSetup() : m_pack({std::pair<std::string, std::string>{kPath, "name c\ntexture c 8 8\n"}})
    {
        m_ok = m_pack.Ok();
        wLua::L = std::make_unique<LuaState>();
        L = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(L);
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* state)
                         {
                             Lua_Register::Initialize(state);
                             GameLuaInterface::Register(state);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        m_ok = m_ok && wLua::L->DoString("count = 0 function cb(asset) keep = asset count = count + 1 end "
                                         "function load(n) for i = 1, n do "
                                         "GameUtil.AsyncLoad('arts/c.rzbext', cb, false) end end",
                                         true);
        m_holder = ResourceManager::AsyncLoadResourceManually(kPath, kOptions, nullptr);
        for (int frame = 0; frame < 200 && !ResourceManager::IsResourceInCache(kPath); ++frame)
        {
            ::usleep(1000);
            Ostrel::Engine::Instance().RunFrame();
        }
        m_ok = m_ok && ResourceManager::IsResourceInCache(kPath);
    }
    ~ScriptLoadSetup()
    {
        ResourceManager::AsyncReleaseResourceManually(m_holder);
        ResourceManager::UnloadAllResources();
        StopGameCleaner::ClearAll();
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
    }
    bool Ok() const { return m_ok; }
    int Count()
    {
        LuaDLL::lua_getglobal(L, "count");
        const int count = LuaDLL::lua_tointeger(L, -1);
        LuaDLL::lua_pop(L, 1);
        return count;
    }

    lua_State* L = nullptr;

private:
    BenchPack m_pack;
    bool m_ok = false;
    int m_holder = 0;
};

void DeliverAll()
{
    for (int frame = 0; frame < 3; ++frame)
        Ostrel::Engine::Instance().RunFrame();
}

void ScriptLoads(lua_State* L)
{
    LuaDLL::lua_getglobal(L, "load");
    LuaDLL::lua_pushinteger(L, kLoads);
    LuaDLL::lua_pcall(L, 1, 0, 0);
    DeliverAll();
}

void HostLoads(lua_State* L)
{
    for (int i = 0; i < kLoads; ++i)
        ResourceManager::AsyncLoadResource(kPath, kOptions,
                                           [L](Ostrel::Object* asset)
                                           {
                                               LuaDLL::lua_getglobal(L, "cb");
                                               LuaStatic::AddSceneObject2Lua(L, ObjectRef(asset));
                                               wLua::L->Call(1);
                                           });
    DeliverAll();
}

void BM_ScriptAsyncLoad(benchmark::State& state)
{
    ScriptLoadSetup setup;
    if (!setup.Ok())
    {
        state.SkipWithError("the bundle did not load");
        return;
    }
    ScriptLoads(setup.L);
    HostLoads(setup.L);
    Clock::duration scriptTime{};
    Clock::duration hostTime{};
    std::size_t allocations = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        HostLoads(setup.L);
        const auto t1 = Clock::now();
        const AllocationCounter counter;
        ScriptLoads(setup.L);
        allocations += counter.Count();
        const auto t2 = Clock::now();
        hostTime += t1 - t0;
        scriptTime += t2 - t1;
    }
    if (setup.Count() != 2 * kLoads * static_cast<int>(state.iterations() + 1))
        state.SkipWithError("the loads were not all delivered");
    const double loads = static_cast<double>(state.iterations()) * kLoads;
    const double hostNs = std::chrono::duration<double, std::nano>(hostTime).count() / loads;
    const double scriptNs = std::chrono::duration<double, std::nano>(scriptTime).count() / loads;
    state.counters["host_ns_per_load"] = hostNs;
    state.counters["script_ns_per_load"] = scriptNs;
    state.counters["ratio"] = scriptNs / hostNs;
    state.counters["allocs_per_load"] = static_cast<double>(allocations) / loads;
}
BENCHMARK(BM_ScriptAsyncLoad)->Unit(benchmark::kMicrosecond);

} // namespace
