// Cost of the object bridge on the hottest paths, each against the plain Lua
// C API doing the same work, in the same run (compare each pair's times):
//   BM_PushKnownEngineObject / BM_PushKnownHostObject vs BM_PlainRawgetp:
//     pushing an object that has a handle against the lookup of a userdata
//     by light-userdata key in a registry table (aim: 1.5x);
//   BM_PushNewEngineObject / BM_PushNewHostObject vs BM_PlainNewUserdata:
//     pushing an object that has no handle yet against lua_newuserdata with
//     its metatable looked up and set (aim: 1.5x), and against
//     BM_PlainNewUserdataInWeakTable, which also stores the userdata in a
//     weak table as the bridge must; automatic collection is stopped in the
//     timed part of all of them and the handles are collected outside it;
//   BM_CheckObjExactClass / BM_CheckObjBaseClass vs BM_PlainTestUdata: the
//     typed check of a scene object's handle as its own class and as its
//     base class against luaL_testudata.
#include "bench/support/BenchBridgeState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/SceneObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kPoolSize = 1024;

class BenchObject final : public HostObject
{
};

const HostType* const kBridgeTypes[] = {&TypeOf<HostObject>(), &TypeOf<Ostrel::Object>(),
                                        &TypeOf<Ostrel::SceneObject>(), &TypeOf<Ostrel::Component>(),
                                        &TypeOf<Ostrel::Transform>()};

// A Lua state with the bridge and the engine's object classes registered.
class BridgeState : public BenchBridgeState
{
public:
    BridgeState() : BenchBridgeState(kBridgeTypes) {}
};

// A plain registry table of userdata by light-userdata key, and a plain
// metatable with a collection handler, as the baselines use them.
struct PlainTables
{
    explicit PlainTables(lua_State* L)
    {
        LuaDLL::lua_newtable(L);
        table = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
        luaL_newmetatable(L, "PlainClass");
        LuaDLL::lua_pushcfunction(L, [](lua_State*) { return 0; });
        LuaDLL::lua_setfield(L, -2, "__gc");
        LuaDLL::lua_pushlightuserdata(L, &metatableKey);
        LuaDLL::lua_pushvalue(L, -2);
        LuaDLL::lua_rawset(L, LUA_REGISTRYINDEX);
        LuaDLL::lua_pop(L, 1);
    }
    int table = 0;
    char metatableKey = 0;
};

void BM_PlainRawgetp(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    PlainTables plain(L);
    void* const handle = LuaDLL::lua_newuserdata(L, 0);
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, plain.table);
    LuaDLL::lua_pushvalue(L, -2);
    lua_rawsetp(L, -2, handle);
    LuaDLL::lua_pop(L, 1);
    for (auto _ : state)
    {
        LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, plain.table);
        lua_rawgetp(L, -1, handle);
        LuaDLL::lua_remove(L, -2);
        benchmark::DoNotOptimize(LuaDLL::lua_touserdata(L, -1));
        LuaDLL::lua_pop(L, 1);
    }
}
BENCHMARK(BM_PlainRawgetp);

void BM_PushKnownEngineObject(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("known");
    LuaStatic::AddSceneObject2Lua(L, object); // held by the stack
    for (auto _ : state)
    {
        LuaStatic::AddSceneObject2Lua(L, object);
        benchmark::DoNotOptimize(LuaDLL::lua_touserdata(L, -1));
        LuaDLL::lua_pop(L, 1);
    }
}
BENCHMARK(BM_PushKnownEngineObject);

void BM_PushKnownHostObject(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    const auto object = std::make_shared<BenchObject>();
    LuaStatic::AddSceneObject2Lua(L, object);
    for (auto _ : state)
    {
        LuaStatic::AddSceneObject2Lua(L, object);
        benchmark::DoNotOptimize(LuaDLL::lua_touserdata(L, -1));
        LuaDLL::lua_pop(L, 1);
    }
}
BENCHMARK(BM_PushKnownHostObject);

// Runs push for kPoolSize objects per round with automatic collection
// stopped, and collects between rounds outside the timing.
template <class Push> void TimedRounds(benchmark::State& state, lua_State* L, Push push)
{
    LuaDLL::lua_gc(L, LUA_GCSTOP, 0);
    int i = 0;
    for (auto _ : state)
    {
        push(i);
        LuaDLL::lua_pop(L, 1);
        if (++i == kPoolSize)
        {
            state.PauseTiming();
            LuaDLL::lua_gc(L, LUA_GCCOLLECT, 0);
            LuaDLL::lua_gc(L, LUA_GCSTOP, 0);
            i = 0;
            state.ResumeTiming();
        }
    }
    LuaDLL::lua_gc(L, LUA_GCRESTART, 0);
}

void BM_PlainNewUserdata(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    PlainTables plain(L);
    TimedRounds(state, L,
                [&](int)
                {
                    benchmark::DoNotOptimize(LuaDLL::lua_newuserdata(L, 0));
                    lua_rawgetp(L, LUA_REGISTRYINDEX, &plain.metatableKey);
                    LuaDLL::lua_setmetatable(L, -2);
                });
}
BENCHMARK(BM_PlainNewUserdata);

// The same with the userdata also stored in a weak-valued table under its
// address, as the bridge's weak object table holds it.
void BM_PlainNewUserdataInWeakTable(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    PlainTables plain(L);
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, plain.table);
    LuaDLL::lua_newtable(L);
    LuaDLL::lua_pushstring(L, "v");
    LuaDLL::lua_setfield(L, -2, "__mode");
    LuaDLL::lua_setmetatable(L, -2);
    LuaDLL::lua_pop(L, 1);
    TimedRounds(state, L,
                [&](int)
                {
                    void* const handle = LuaDLL::lua_newuserdata(L, 0);
                    lua_rawgetp(L, LUA_REGISTRYINDEX, &plain.metatableKey);
                    LuaDLL::lua_setmetatable(L, -2);
                    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, plain.table);
                    LuaDLL::lua_pushvalue(L, -2);
                    lua_rawsetp(L, -2, handle);
                    LuaDLL::lua_pop(L, 1);
                });
}
BENCHMARK(BM_PlainNewUserdataInWeakTable);

void BM_PushNewEngineObject(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    std::vector<Ostrel::SceneObject*> pool;
    for (int i = 0; i < kPoolSize; ++i)
        pool.push_back(Ostrel::SceneObject::Create("new"));
    TimedRounds(state, L,
                [&](int i) { LuaStatic::AddSceneObject2Lua(L, pool[static_cast<std::size_t>(i)]); });
}
BENCHMARK(BM_PushNewEngineObject);

void BM_PushNewHostObject(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    std::vector<std::shared_ptr<BenchObject>> pool;
    for (int i = 0; i < kPoolSize; ++i)
        pool.push_back(std::make_shared<BenchObject>());
    TimedRounds(state, L,
                [&](int i) { LuaStatic::AddSceneObject2Lua(L, pool[static_cast<std::size_t>(i)]); });
}
BENCHMARK(BM_PushNewHostObject);

void BM_PlainTestUdata(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    PlainTables plain(L);
    LuaDLL::lua_newuserdata(L, 0);
    luaL_setmetatable(L, "PlainClass");
    for (auto _ : state)
        benchmark::DoNotOptimize(luaL_testudata(L, -1, "PlainClass"));
}
BENCHMARK(BM_PlainTestUdata);

void BM_CheckObjExactClass(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    LuaStatic::AddSceneObject2Lua(L, Ostrel::SceneObject::Create("checked"));
    for (auto _ : state)
        benchmark::DoNotOptimize(LuaStatic::CheckObj<Ostrel::SceneObject>(L, -1));
}
BENCHMARK(BM_CheckObjExactClass);

void BM_CheckObjBaseClass(benchmark::State& state)
{
    BridgeState bridge;
    lua_State* L = bridge.L;
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("checked");
    LuaStatic::AddSceneObject2Lua(L, static_cast<Ostrel::Object*>(object->GetTransform()));
    for (auto _ : state)
        benchmark::DoNotOptimize(LuaStatic::CheckObj<Ostrel::Component>(L, -1));
}
BENCHMARK(BM_CheckObjBaseClass);

} // namespace
